// Records that make pens, brushes and fonts, and select and delete objects.
#include <algorithm>
#include <optional>
#include <string>

#include "records.h"

namespace forms::metafile {

namespace {

// The most bytes a face name can take, whether or not a zero ends it.
constexpr std::size_t kFaceNameBytes = 32;

// The fixed part is five 16-bit values and eight single bytes, 18 bytes in all, and the name takes
// what follows. The values are passed on as stored, with no range checks.
LogFont font(Reader& in) {
    LogFont f;
    f.height = in.i16("font height");
    f.width = in.i16("font width");
    f.escapement = in.i16("font escapement");
    f.orientation = in.i16("font orientation");
    f.weight = in.i16("font weight");
    f.italic = in.u8("font italic flag");
    f.underline = in.u8("font underline flag");
    f.strike_out = in.u8("font strike-out flag");
    f.char_set = in.u8("font character set");
    f.out_precision = in.u8("font output precision");
    f.clip_precision = in.u8("font clipping precision");
    f.quality = in.u8("font quality");
    f.pitch_and_family = in.u8("font pitch and family");
    // Writers often store only as much of the face name as it needs.
    const std::size_t available = std::min(in.remaining(), kFaceNameBytes);
    // The name ends at the first zero, after 32 bytes or at the end of the record, whichever comes
    // first, so a missing terminator is accepted. If no bytes are left, the name is empty. Bytes
    // after the zero stay unread, and the characters are not converted from the font's character
    // set.
    for (std::size_t i = 0; i < available; ++i) {
        const auto c = in.u8("face name");
        if (c == 0) break;
        f.face_name.push_back(static_cast<char>(c));
    }
    return f;
}

}  // namespace

std::optional<RecordBody> read_object(Function function, Reader& in) {
    switch (function) {
        case Function::CreatePenIndirect: {
            CreatePen record;
            record.pen.style_bits = in.u16("pen style");
            record.pen.width = in.i16("pen width");
            // This read cannot be dropped: without it the colour would start two bytes early.
            in.i16("pen width");  // the y of the width point is not used
            record.pen.colour = colour(in, "pen colour");
            return record;
        }
        case Function::CreateBrushIndirect: {
            CreateBrush record;
            record.brush.style = in.u16("brush style");
            record.brush.colour = colour(in, "brush colour");
            // The hatch word is read whatever the style is, so its value has to be judged together
            // with `style`.
            record.brush.hatch = in.u16("brush hatch");
            return record;
        }
        case Function::CreateFontIndirect:
            return CreateFont{font(in)};
        case Function::SelectObject:
            // The index is passed on as read; whether an object exists at it is not checked here.
            return SelectObject{in.u16("object index")};
        case Function::DeleteObject:
            return DeleteObject{in.u16("object index")};
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
