// Shape, line and pixel records.
#include <optional>
#include <string>

#include "records.h"

namespace forms::metafile {

namespace {

// Arc, pie and chord records share one layout, with the end point before the start point and the
// box last. `Shape` can be any type with `end`, `start` and `box` members of the matching types.
template <typename Shape>
Shape arc_like(Reader& in) {
    Shape shape;
    shape.end = reversed_point(in, "end point");
    shape.start = reversed_point(in, "start point");
    shape.box = reversed_rect(in);
    return shape;
}

}  // namespace

std::optional<RecordBody> read_shape(Function function, Reader& in) {
    switch (function) {
        case Function::Polygon:
            // The count is read as an argument, so by the time `points` compares it with the bytes
            // left, the reader already stands at the first point.
            return Polygon{points(in, in.u16("point count"), "point count")};
        case Function::Polyline:
            return Polyline{points(in, in.u16("point count"), "point count")};
        case Function::PolyPolygon: {
            const std::size_t count = in.u16("polygon count");
            // Each polygon has a two-byte size, so 10 remaining bytes allow at most 5 polygons.
            // The test comes before `sizes` is allocated, because the count is taken from the
            // file.
            if (count > in.remaining() / 2) {
                throw Error(in.pos() - 2, record_name(function) + ": polygon count " +
                                              std::to_string(count) +
                                              " does not fit in the record");
            }
            std::vector<std::size_t> sizes(count);
            std::size_t total = 0;
            // All the sizes are stored ahead of the first point, so they have to be collected
            // before any polygon can be read.
            for (auto& s : sizes) {
                s = in.u16("polygon sizes");
                total += s;
            }
            // The sum is checked before any points are allocated, so a record that is too short
            // fails as a whole. Sizes of 3 and 4 make 7 points, which need 28 bytes.
            if (total > in.remaining() / 4) {
                throw Error(in.pos(), record_name(function) + ": point count " +
                                          std::to_string(total) + " needs " +
                                          std::to_string(total * 4) + " bytes but the record has " +
                                          std::to_string(in.remaining()) + " left");
            }
            PolyPolygon shape;
            shape.polygons.reserve(count);
            // The polygons' points follow one another without gaps, so they must be read in the
            // order of their sizes. A size of 0 gives an empty polygon, which keeps its place in
            // the list.
            for (const auto s : sizes) shape.polygons.push_back(points(in, s, "point count"));
            return shape;
        }
        case Function::Ellipse:
            return Ellipse{reversed_rect(in)};
        case Function::Rectangle:
            return Rectangle{reversed_rect(in)};
        case Function::RoundRect: {
            RoundRect shape;
            // The corner size comes before the box, height first.
            shape.corner.height = in.i16("corner height");
            shape.corner.width = in.i16("corner width");
            shape.box = reversed_rect(in);
            return shape;
        }
        case Function::Arc:
            return arc_like<Arc>(in);
        case Function::Pie:
            return arc_like<Pie>(in);
        case Function::Chord:
            return arc_like<Chord>(in);
        case Function::MoveTo:
            return MoveTo{reversed_point(in, "point")};
        case Function::LineTo:
            return LineTo{reversed_point(in, "point")};
        case Function::SetPixel: {
            SetPixel record;
            // The colour is stored ahead of the point, so the two reads cannot be swapped.
            record.colour = colour(in, "colour");
            record.point = reversed_point(in, "point");
            return record;
        }
        case Function::FloodFill:
        case Function::ExtFloodFill: {
            FloodFill record;
            // Only `ExtFloodFill` starts with a type word. Reading one for a plain `FloodFill`
            // would eat half of its colour, so that record keeps the `kind` that `FloodFill`
            // starts with.
            if (function == Function::ExtFloodFill) {
                const std::uint16_t mode = in.u16("flood fill type");
                if (mode > 1) {
                    throw Error(in.pos() - 2, in.piece() + ": flood fill type " +
                                                  std::to_string(mode) +
                                                  " is neither 0 (border) nor 1 (surface)");
                }
                record.kind = mode == 1 ? FloodFill::Kind::Surface : FloodFill::Kind::Border;
            }
            // From here both records have the same layout.
            record.colour = colour(in, "colour");
            record.start = reversed_point(in, "start point");
            return record;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
