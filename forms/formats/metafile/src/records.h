// The records of each family read from their parameters (one file a family), and the fields
// they share. Each family reader returns nothing for a function that is not its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forms/bytes/reader.h"
#include "forms/dib/dib.h"
#include "forms/metafile/metafile.h"

namespace forms::metafile {

using forms::bytes::Reader;

// Shapes, lines and pixels.
std::optional<RecordBody> read_shape(Function function, Reader& in);
// Pens, brushes and fonts made, objects selected and deleted.
std::optional<RecordBody> read_object(Function function, Reader& in);
// The mapping, the drawing modes and colours, saved states, escapes.
std::optional<RecordBody> read_state(Function function, Reader& in);
// Regions and the clip.
std::optional<RecordBody> read_clip(Function function, Reader& in);
// Strings and their alignment and spacing.
std::optional<RecordBody> read_text(Function function, Reader& in);
// A bitmap of a record: `colour_usage` 1 means its table holds palette indices.
Dib read_dib(Reader& in, std::uint16_t colour_usage, dib::PixelBudget& budget);

// Bitmaps and pattern brushes; their pixels come out of `budget`.
std::optional<RecordBody> read_bitmap(Function function, Reader& in, std::uint32_t size_words,
                                      dib::PixelBudget& budget);

inline Colour colour(Reader& in, const char* field) {
    const auto bytes = in.take(4, field);
    return Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Points are stored as x, y pairs.
inline std::vector<Point> points(Reader& in, std::size_t count, const char* field) {
    // Checked before allocating: the count comes from the file.
    if (count > in.remaining() / 4) {
        throw Error(in.pos(), in.piece() + ": " + field + " " + std::to_string(count) + " needs " +
                                  std::to_string(count * 4) + " bytes but the record has " +
                                  std::to_string(in.remaining()) + " left");
    }
    std::vector<Point> result(count);
    for (auto& p : result) {
        p.x = in.i16(field);
        p.y = in.i16(field);
    }
    return result;
}

// Boxes are stored bottom, right, top, left.
inline Rect reversed_rect(Reader& in) {
    Rect r;
    r.bottom = in.i16("rectangle");
    r.right = in.i16("rectangle");
    r.top = in.i16("rectangle");
    r.left = in.i16("rectangle");
    return r;
}

// Single points are stored y, x.
inline Point reversed_point(Reader& in, const char* field) {
    Point p;
    p.y = in.i16(field);
    p.x = in.i16(field);
    return p;
}

inline Size reversed_size(Reader& in, const char* field) {
    Size s;
    s.height = in.i16(field);
    s.width = in.i16(field);
    return s;
}

}  // namespace forms::metafile
