// Records of the mapping, the drawing modes and colours, saved states and escapes.
#include <optional>
#include <string>
#include <vector>

#include "records.h"

namespace forms::metafile {

bool has_no_effect(Function function) {
    return function == Function::SetMapperFlags || function == Function::SetRelAbs ||
           function == Function::RealizePalette;
}

namespace {

// Palette entries as the records store them: red, green, blue, flags; the count checked
// against the bytes left before anything is allocated.
std::vector<Colour> palette_entries(Reader& in, std::size_t count) {
    if (count > in.remaining() / 4) {
        throw Error(in.pos(), in.piece() + ": " + std::to_string(count) + " palette entries need " +
                                  std::to_string(count * 4) + " bytes, only " +
                                  std::to_string(in.remaining()) + " are left");
    }
    std::vector<Colour> entries(count);
    for (auto& e : entries) e = colour(in, "palette entry");
    return entries;
}

}  // namespace

std::optional<RecordBody> read_state(Function function, Reader& in) {
    if (has_no_effect(function)) return NoEffect{};
    switch (function) {
        case Function::CreatePalette: {
            in.u16("palette version");
            return CreatePalette{palette_entries(in, in.u16("palette entry count"))};
        }
        case Function::SelectPalette:
            return SelectPalette{in.u16("palette index")};
        case Function::SetPalEntries:
        case Function::AnimatePalette: {
            SetPalEntries r;
            r.start = in.u16("first palette entry");
            r.entries = palette_entries(in, in.u16("palette entry count"));
            return r;
        }
        case Function::ResizePalette:
            return ResizePalette{in.u16("palette entry count")};
        case Function::SetMapMode:
            return SetMapMode{in.u16("map mode")};
        case Function::SetWindowOrg:
            return SetWindowOrg{reversed_point(in, "origin")};
        case Function::SetViewportOrg:
            return SetViewportOrg{reversed_point(in, "origin")};
        case Function::SetWindowExt:
        case Function::SetViewportExt: {
            Size extent;
            extent.height = in.i16("extent");
            extent.width = in.i16("extent");
            if (function == Function::SetWindowExt) return SetWindowExt{extent};
            return SetViewportExt{extent};
        }
        case Function::OffsetWindowOrg: {
            OffsetWindowOrg record;
            record.dy = in.i16("offset");
            record.dx = in.i16("offset");
            return record;
        }
        case Function::ScaleWindowExt: {
            ScaleWindowExt record;
            record.y_denom = in.i16("scale");
            record.y_num = in.i16("scale");
            record.x_denom = in.i16("scale");
            record.x_num = in.i16("scale");
            return record;
        }
        case Function::ScaleViewportExt: {
            ScaleViewportExt record;
            record.y_denom = in.i16("scale");
            record.y_num = in.i16("scale");
            record.x_denom = in.i16("scale");
            record.x_num = in.i16("scale");
            return record;
        }
        case Function::OffsetViewportOrg: {
            OffsetViewportOrg record;
            record.dy = in.i16("offset");
            record.dx = in.i16("offset");
            return record;
        }
        case Function::SetPolyFillMode:
            return SetPolyFillMode{in.u16("fill mode")};
        case Function::SetStretchBltMode:
            return SetStretchBltMode{in.u16("stretch mode")};
        case Function::SetBkMode:
            return SetBkMode{in.u16("background mode")};
        case Function::SetBkColor:
            return SetBkColor{colour(in, "colour")};
        case Function::SetTextColor:
            return SetTextColor{colour(in, "colour")};
        case Function::SetRop2:
            return SetRop2{in.u16("drawing mode")};
        case Function::SaveDc:
            return SaveDc{};
        case Function::RestoreDc:
            return RestoreDc{in.i16("saved state")};
        case Function::Escape: {
            Escape record;
            record.function = in.u16("escape function");
            const std::size_t count = in.u16("escape byte count");
            if (count > in.remaining()) {
                throw Error(in.pos() - 2, record_name(function) + ": byte count " +
                                              std::to_string(count) + " is more than the " +
                                              std::to_string(in.remaining()) +
                                              " bytes left in the record");
            }
            record.data.reserve(count);
            for (std::size_t i = 0; i < count; ++i) record.data.push_back(in.u8("escape data"));
            return record;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
