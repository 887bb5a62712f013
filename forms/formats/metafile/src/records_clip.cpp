// Region and clip records.
#include <optional>
#include <string>

#include "records.h"

namespace forms::metafile {

namespace {

// A region object: a header, its bounds, then scans of spans. Every count is checked against
// the bytes left before anything is allocated.
CreateRegion region(Reader& in) {
    // The header is read field by field mainly to move past it: the scan count is the one value
    // kept, and the rest are dropped unchecked. The widths and order still matter, since a wrong
    // one would shift the bounds and every scan after them.
    in.u16("region chain");
    in.u16("region type");
    in.u32("region object count");
    in.u16("region size");
    const std::size_t scans = in.u16("region scan count");
    in.u16("region largest scan");
    CreateRegion r;
    // The bounds are stored left, top, right, bottom, so `reversed_rect` would mix up the sides
    // here. They are kept as given and not compared with the scans.
    r.bounds.left = in.i16("region bounds");
    r.bounds.top = in.i16("region bounds");
    r.bounds.right = in.i16("region bounds");
    r.bounds.bottom = in.i16("region bounds");
    // The smallest scan is four words: count, top, bottom, count again.
    if (scans > in.remaining() / 8) {
        throw Error(in.pos(), in.piece() + ": scan count " + std::to_string(scans) +
                                  " does not fit in the " + std::to_string(in.remaining()) +
                                  " bytes left");
    }
    // Each scan is a band from `top` to `bottom` holding left and right pairs, and each pair
    // becomes one rectangle. A region with no scans leaves `rects` empty.
    for (std::size_t i = 0; i < scans; ++i) {
        const std::size_t at = in.pos();
        const std::size_t count = in.u16("scan coordinate count");
        const std::int16_t top = in.i16("scan top");
        const std::int16_t bottom = in.i16("scan bottom");
        // Coordinates come in pairs of two-byte values, and the count is repeated after them,
        // hence the extra 2. A count of 4 needs 4 * 2 + 2 = 10 bytes. A count of 0 passes and adds
        // no rectangle.
        if (count % 2 != 0 || count * 2 + 2 > in.remaining()) {
            throw Error(at, in.piece() + ": scan of " + std::to_string(count) +
                                " coordinates is odd or does not fit in the record");
        }
        // With top 10, bottom 20 and coordinates 5, 15, 30, 40, this adds the rectangles 5, 10,
        // 15, 20 and 30, 10, 40, 20.
        for (std::size_t k = 0; k < count / 2; ++k) {
            const std::int16_t left = in.i16("scan line");
            const std::int16_t right = in.i16("scan line");
            r.rects.push_back(Rect{left, top, right, bottom});
        }
        // The closing count has to match the opening one. The read has already moved past it, so
        // the error position steps back two bytes to point at it.
        if (in.u16("scan coordinate count") != count) {
            throw Error(in.pos() - 2, in.piece() + ": the scan's two coordinate counts differ");
        }
    }
    return r;
}

}  // namespace

std::optional<RecordBody> read_clip(Function function, Reader& in) {
    switch (function) {
        case Function::IntersectClipRect:
            return IntersectClipRect{reversed_rect(in)};
        case Function::ExcludeClipRect:
            return ExcludeClipRect{reversed_rect(in)};
        // The vertical offset is stored first, as in `reversed_point`.
        case Function::OffsetClipRgn: {
            OffsetClipRgn record;
            record.dy = in.i16("offset");
            record.dx = in.i16("offset");
            return record;
        }
        case Function::SelectClipRegion:
            return SelectClipRegion{in.u16("region index")};
        case Function::CreateRegion:
            return region(in);
        case Function::FillRegion: {
            DrawRegion r{DrawRegion::Kind::Fill};
            r.region = in.u16("region index");
            r.brush = in.u16("brush index");
            return r;
        }
        case Function::PaintRegion:
        case Function::InvertRegion: {
            // These two records hold a region index and no brush, so the brush and frame fields
            // keep the values `DrawRegion` starts with.
            DrawRegion r{function == Function::PaintRegion ? DrawRegion::Kind::Paint
                                                           : DrawRegion::Kind::Invert};
            r.region = in.u16("region index");
            return r;
        }
        case Function::FrameRegion: {
            DrawRegion r{DrawRegion::Kind::Frame};
            r.region = in.u16("region index");
            r.brush = in.u16("brush index");
            r.height = in.i16("frame height");
            r.width = in.i16("frame width");
            return r;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
