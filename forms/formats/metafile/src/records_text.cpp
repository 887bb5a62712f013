// Text records.
#include <algorithm>
#include <optional>
#include <string>

#include "records.h"

namespace forms::metafile {

namespace {

// A string of `count` bytes, padded to a whole number of words in the file.
std::vector<std::uint8_t> string_bytes(Reader& in, std::size_t count, const char* field) {
    if (count > in.remaining()) {
        throw Error(in.pos(), in.piece() + ": " + field + " of " + std::to_string(count) +
                                  " bytes is longer than the " + std::to_string(in.remaining()) +
                                  " bytes left");
    }
    const auto bytes = in.take(count, field);
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    if (count % 2 != 0 && in.remaining() > 0) in.u8("string padding");
    return out;
}

ExtTextOut ext_text_out(Reader& in) {
    ExtTextOut r;
    r.origin = reversed_point(in, "text position");
    const std::size_t count = in.u16("string length");
    r.options = in.u16("text options");
    if ((r.options & (kTextOpaque | kTextClipped)) != 0) {
        Rect box;
        box.left = in.i16("text rectangle");
        box.top = in.i16("text rectangle");
        box.right = in.i16("text rectangle");
        box.bottom = in.i16("text rectangle");
        r.rect = box;
    }
    r.bytes = string_bytes(in, count, "string");
    // The advances are optional: writers leave them out when the face's own are meant, and
    // some write fewer than the string has bytes; as many as are there are kept.
    const std::size_t present = std::min(count, in.remaining() / 2);
    r.advances.reserve(present);
    for (std::size_t i = 0; i < present; ++i) r.advances.push_back(in.i16("advance"));
    return r;
}

}  // namespace

std::optional<RecordBody> read_text(Function function, Reader& in) {
    switch (function) {
        case Function::TextOut: {
            TextOut record;
            const std::size_t count = in.u16("string length");
            record.bytes = string_bytes(in, count, "string");
            record.origin = reversed_point(in, "text position");
            return record;
        }
        case Function::ExtTextOut:
            return ext_text_out(in);
        case Function::SetTextAlign:
            return SetTextAlign{in.u16("text alignment")};
        case Function::SetTextCharExtra:
            return SetTextCharExtra{in.i16("character spacing")};
        case Function::SetTextJustification: {
            SetTextJustification record;
            record.break_count = in.u16("break count");
            record.break_extra = in.i16("break extra");
            return record;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
