// Records of the mapping, the drawing modes and colours, saved states and escapes.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "records.h"

namespace forms::metafile {

// Turns the operands of state records into typed bodies: palettes, mapping, drawing modes,
// colours, saved states and escapes. read_state is the entry point: it settles the records that
// change nothing with has_no_effect, then picks a reader by function, taking fields from the
// shared Reader strictly in file order. Escapes also pass through the kEscapes table, which
// decides whether their data is kept or the record becomes NoEffect. Counts that size a buffer are
// checked against the bytes left first, and a count too large throws Error.
bool has_no_effect(Function function) {
    return function == Function::SetMapperFlags || function == Function::SetRelAbs ||
           function == Function::RealizePalette;
}

namespace {

// One row of the escape table: the code matched against a record, the name escape_name gives, and
// whether read_state must keep the data.
struct EscapeKind {
    std::uint16_t function;
    const char* name;
    // It carries what a device draws (PostScript, a printer's own language, a path or a shape
    // of a printer's); the rest start or end jobs and pages, ask a driver something, or set a
    // printer's paper, copies or bands, and a picture is the same without them.
    bool draws;
};

// Lookup compares codes one by one, so rows need no order and gaps are allowed: 0x0024 has no row
// and counts as unnamed. A row marked false makes read_state drop the escape's data, so a new code
// belongs here as false only if the picture is the same without it.
constexpr std::array kEscapes{
    EscapeKind{0x0001, "NEWFRAME", false},
    EscapeKind{0x0002, "ABORTDOC", false},
    EscapeKind{0x0003, "NEXTBAND", false},
    EscapeKind{0x0004, "SETCOLORTABLE", false},
    EscapeKind{0x0005, "GETCOLORTABLE", false},
    EscapeKind{0x0006, "FLUSHOUT", false},
    EscapeKind{0x0007, "DRAFTMODE", false},
    EscapeKind{0x0008, "QUERYESCSUPPORT", false},
    EscapeKind{0x0009, "SETABORTPROC", false},
    EscapeKind{0x000A, "STARTDOC", false},
    EscapeKind{0x000B, "ENDDOC", false},
    EscapeKind{0x000C, "GETPHYSPAGESIZE", false},
    EscapeKind{0x000D, "GETPRINTINGOFFSET", false},
    EscapeKind{0x000E, "GETSCALINGFACTOR", false},
    EscapeKind{0x000F, "META_ESCAPE_ENHANCED_METAFILE", false},  // a comment
    EscapeKind{0x0010, "SETPENWIDTH", false},
    EscapeKind{0x0011, "SETCOPYCOUNT", false},
    EscapeKind{0x0012, "SETPAPERSOURCE", false},
    EscapeKind{0x0013, "PASSTHROUGH", true},
    EscapeKind{0x0014, "GETTECHNOLOGY", false},
    EscapeKind{0x0015, "SETLINECAP", false},
    EscapeKind{0x0016, "SETLINEJOIN", false},
    EscapeKind{0x0017, "SETMITERLIMIT", false},
    EscapeKind{0x0018, "BANDINFO", false},
    EscapeKind{0x0019, "DRAWPATTERNRECT", true},
    EscapeKind{0x001A, "GETVECTORPENSIZE", false},
    EscapeKind{0x001B, "GETVECTORBRUSHSIZE", false},
    EscapeKind{0x001C, "ENABLEDUPLEX", false},
    EscapeKind{0x001D, "GETSETPAPERBINS", false},
    EscapeKind{0x001E, "GETSETPRINTORIENT", false},
    EscapeKind{0x001F, "ENUMPAPERBINS", false},
    EscapeKind{0x0020, "SETDIBSCALING", false},
    EscapeKind{0x0021, "EPSPRINTING", false},
    EscapeKind{0x0022, "ENUMPAPERMETRICS", false},
    EscapeKind{0x0023, "GETSETPAPERMETRICS", false},
    EscapeKind{0x0025, "POSTSCRIPT_DATA", true},
    EscapeKind{0x0026, "POSTSCRIPT_IGNORE", false},
    EscapeKind{0x002A, "GETDEVICEUNITS", false},
    EscapeKind{0x0100, "GETEXTENDEDTEXTMETRICS", false},
    EscapeKind{0x0102, "GETPAIRKERNTABLE", false},
    EscapeKind{0x0200, "EXTTEXTOUT", true},
    EscapeKind{0x0201, "GETFACENAME", false},
    EscapeKind{0x0202, "DOWNLOADFACE", false},
    EscapeKind{0x0801, "METAFILE_DRIVER", false},
    EscapeKind{0x0C01, "QUERYDIBSUPPORT", false},
    EscapeKind{0x1000, "BEGIN_PATH", true},
    EscapeKind{0x1001, "CLIP_TO_PATH", true},
    EscapeKind{0x1002, "END_PATH", true},
    EscapeKind{0x100E, "OPEN_CHANNEL", false},
    EscapeKind{0x100F, "DOWNLOADHEADER", false},
    EscapeKind{0x1010, "CLOSE_CHANNEL", false},
    EscapeKind{0x1013, "POSTSCRIPT_PASSTHROUGH", true},
    EscapeKind{0x1014, "ENCAPSULATED_POSTSCRIPT", true},
    EscapeKind{0x1015, "POSTSCRIPT_IDENTIFY", false},
    EscapeKind{0x1016, "POSTSCRIPT_INJECTION", true},
    EscapeKind{0x1017, "CHECKJPEGFORMAT", false},
    EscapeKind{0x1018, "CHECKPNGFORMAT", false},
    EscapeKind{0x1019, "GET_PS_FEATURESETTING", false},
    EscapeKind{0x101A, "MXDC_ESCAPE", true},
    EscapeKind{0x11D8, "SPCLPASSTHROUGH2", true},
};

// The result points into the constant table, so it stays valid and must not be freed; nullptr
// means the code has no row.
const EscapeKind* escape_kind(std::uint16_t function) {
    for (const auto& kind : kEscapes) {
        if (kind.function == function) return &kind;
    }
    return nullptr;
}

}  // namespace

// An escape the format does not name may draw for all anyone can tell: it is kept and reported.
bool escape_has_no_effect(std::uint16_t escape_function) {
    const EscapeKind* kind = escape_kind(escape_function);
    // Both halves matter: without the null test an unnamed code would be dereferenced, and it must
    // give false so that read_state keeps it.
    return kind != nullptr && !kind->draws;
}

// The table's name, or the code in hexadecimal when there is none: 0x0024 gives "escape 0x0024".
std::string escape_name(std::uint16_t function) {
    if (const EscapeKind* kind = escape_kind(function)) return kind->name;
    // The longest result is 13 characters and the terminator, since a 16-bit code never needs more
    // than four digits.
    char text[24];
    std::snprintf(text, sizeof text, "escape 0x%04X", static_cast<unsigned>(function));
    return text;
}

namespace {

// Palette entries as the records store them: red, green, blue, flags; the count checked
// against the bytes left before anything is allocated.
std::vector<Colour> palette_entries(Reader& in, std::size_t count) {
    // Dividing the bytes left, not multiplying the count, rounds down to whole entries: 10 bytes
    // left allow 2 entries, and a count of 3 throws, saying 12 are needed. A count of zero passes
    // and gives an empty palette.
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

// An empty optional means the function is not one read here, while NoEffect means it was
// recognised and has nothing to play. Values are handed on as stored; only counts are checked.
std::optional<RecordBody> read_state(Function function, Reader& in) {
    // Answered before any operand is read, so the reader stays at the start of the record's data.
    if (has_no_effect(function)) return NoEffect{};
    switch (function) {
        case Function::CreatePalette: {
            // The version is not used, but it has to be read to bring the reader to the entry
            // count.
            in.u16("palette version");
            return CreatePalette{palette_entries(in, in.u16("palette entry count"))};
        }
        case Function::SelectPalette:
            return SelectPalette{in.u16("palette index")};
        case Function::SetPalEntries:
        // Both functions have the same layout and give the same body, so later code cannot tell
        // which of the two it came from.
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
            // Height is stored before width. Both are signed, so a negative extent, which turns an
            // axis round, survives.
            extent.height = in.i16("extent");
            extent.width = in.i16("extent");
            if (function == Function::SetWindowExt) return SetWindowExt{extent};
            return SetViewportExt{extent};
        }
        case Function::OffsetWindowOrg: {
            OffsetWindowOrg record;
            // One statement for each read keeps the file's order, y before x: the words 3 and 7
            // give dy 3 and dx 7.
            record.dy = in.i16("offset");
            record.dx = in.i16("offset");
            return record;
        }
        case Function::ScaleWindowExt: {
            ScaleWindowExt record;
            // Stored backwards, y before x and denominator before numerator: the words 2, 1, 4, 3
            // mean 1/2 in y and 3/4 in x. Nothing is divided here.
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
        case Function::SetLayout:
            return SetLayout{in.u16("layout")};
        case Function::RestoreDc:
            // Signed, because a negative number counts back from the latest saved state and a
            // positive one names a particular state.
            return RestoreDc{in.i16("saved state")};
        case Function::Escape: {
            Escape record;
            record.function = in.u16("escape function");
            const std::size_t count = in.u16("escape byte count");
            // This comes before the table is asked, so an overlong count throws even for an escape
            // that would have been dropped.
            if (count > in.remaining()) {
                // The count has just been read, so two bytes back is where it stands in the file.
                // The name is that of the record, not of the escape inside it.
                throw Error(in.pos() - 2, record_name(function) + ": byte count " +
                                              std::to_string(count) + " is more than the " +
                                              std::to_string(in.remaining()) +
                                              " bytes left in the record");
            }
            // Returns with the data still unread; the escape's code is not passed on either.
            if (escape_has_no_effect(record.function)) return NoEffect{};
            record.data.reserve(count);
            // Exactly the counted bytes are taken; whatever follows them in the record stays
            // unread.
            for (std::size_t i = 0; i < count; ++i) record.data.push_back(in.u8("escape data"));
            return record;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
