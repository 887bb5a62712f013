// Decodes metafile bytes into records. Every read goes through a Reader that knows the end of
// the piece it may read (the file, the metafile, or one record), so a bad count or size ends
// in an Error naming the offset instead of a read past the buffer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "dib.h"
#include "forms/metafile/metafile.h"

namespace forms::metafile {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;
constexpr std::size_t kRecordHeaderBytes = 6;
constexpr std::uint32_t kMinRecordWords = 3;
constexpr std::size_t kFaceNameBytes = 32;

struct NamedFunction {
    Function function;
    const char* name;
};

constexpr std::array kFunctionNames{
    NamedFunction{Function::Eof, "META_EOF"},
    NamedFunction{Function::RealizePalette, "META_REALIZEPALETTE"},
    NamedFunction{Function::SetPalEntries, "META_SETPALENTRIES"},
    NamedFunction{Function::SetBkMode, "META_SETBKMODE"},
    NamedFunction{Function::SetMapMode, "META_SETMAPMODE"},
    NamedFunction{Function::SetRop2, "META_SETROP2"},
    NamedFunction{Function::SetRelAbs, "META_SETRELABS"},
    NamedFunction{Function::SetPolyFillMode, "META_SETPOLYFILLMODE"},
    NamedFunction{Function::SetStretchBltMode, "META_SETSTRETCHBLTMODE"},
    NamedFunction{Function::SetTextCharExtra, "META_SETTEXTCHAREXTRA"},
    NamedFunction{Function::RestoreDc, "META_RESTOREDC"},
    NamedFunction{Function::ResizePalette, "META_RESIZEPALETTE"},
    NamedFunction{Function::DibCreatePatternBrush, "META_DIBCREATEPATTERNBRUSH"},
    NamedFunction{Function::SetLayout, "META_SETLAYOUT"},
    NamedFunction{Function::SetBkColor, "META_SETBKCOLOR"},
    NamedFunction{Function::SetTextColor, "META_SETTEXTCOLOR"},
    NamedFunction{Function::SetTextJustification, "META_SETTEXTJUSTIFICATION"},
    NamedFunction{Function::SetWindowOrg, "META_SETWINDOWORG"},
    NamedFunction{Function::SetWindowExt, "META_SETWINDOWEXT"},
    NamedFunction{Function::SetViewportOrg, "META_SETVIEWPORTORG"},
    NamedFunction{Function::SetViewportExt, "META_SETVIEWPORTEXT"},
    NamedFunction{Function::OffsetWindowOrg, "META_OFFSETWINDOWORG"},
    NamedFunction{Function::OffsetViewportOrg, "META_OFFSETVIEWPORTORG"},
    NamedFunction{Function::LineTo, "META_LINETO"},
    NamedFunction{Function::MoveTo, "META_MOVETO"},
    NamedFunction{Function::OffsetClipRgn, "META_OFFSETCLIPRGN"},
    NamedFunction{Function::FillRegion, "META_FILLREGION"},
    NamedFunction{Function::SetMapperFlags, "META_SETMAPPERFLAGS"},
    NamedFunction{Function::SelectPalette, "META_SELECTPALETTE"},
    NamedFunction{Function::Polygon, "META_POLYGON"},
    NamedFunction{Function::Polyline, "META_POLYLINE"},
    NamedFunction{Function::ScaleWindowExt, "META_SCALEWINDOWEXT"},
    NamedFunction{Function::ScaleViewportExt, "META_SCALEVIEWPORTEXT"},
    NamedFunction{Function::ExcludeClipRect, "META_EXCLUDECLIPRECT"},
    NamedFunction{Function::IntersectClipRect, "META_INTERSECTCLIPRECT"},
    NamedFunction{Function::Ellipse, "META_ELLIPSE"},
    NamedFunction{Function::FloodFill, "META_FLOODFILL"},
    NamedFunction{Function::Rectangle, "META_RECTANGLE"},
    NamedFunction{Function::SetPixel, "META_SETPIXEL"},
    NamedFunction{Function::FrameRegion, "META_FRAMEREGION"},
    NamedFunction{Function::AnimatePalette, "META_ANIMATEPALETTE"},
    NamedFunction{Function::TextOut, "META_TEXTOUT"},
    NamedFunction{Function::PolyPolygon, "META_POLYPOLYGON"},
    NamedFunction{Function::ExtFloodFill, "META_EXTFLOODFILL"},
    NamedFunction{Function::RoundRect, "META_ROUNDRECT"},
    NamedFunction{Function::PatBlt, "META_PATBLT"},
    NamedFunction{Function::Escape, "META_ESCAPE"},
    NamedFunction{Function::CreateRegion, "META_CREATEREGION"},
    NamedFunction{Function::Arc, "META_ARC"},
    NamedFunction{Function::Pie, "META_PIE"},
    NamedFunction{Function::Chord, "META_CHORD"},
    NamedFunction{Function::BitBlt, "META_BITBLT"},
    NamedFunction{Function::DibBitBlt, "META_DIBBITBLT"},
    NamedFunction{Function::ExtTextOut, "META_EXTTEXTOUT"},
    NamedFunction{Function::StretchBlt, "META_STRETCHBLT"},
    NamedFunction{Function::DibStretchBlt, "META_DIBSTRETCHBLT"},
    NamedFunction{Function::SetDibToDev, "META_SETDIBTODEV"},
    NamedFunction{Function::StretchDib, "META_STRETCHDIB"},
    NamedFunction{Function::SaveDc, "META_SAVEDC"},
    NamedFunction{Function::InvertRegion, "META_INVERTREGION"},
    NamedFunction{Function::PaintRegion, "META_PAINTREGION"},
    NamedFunction{Function::SelectClipRegion, "META_SELECTCLIPREGION"},
    NamedFunction{Function::SelectObject, "META_SELECTOBJECT"},
    NamedFunction{Function::SetTextAlign, "META_SETTEXTALIGN"},
    NamedFunction{Function::DeleteObject, "META_DELETEOBJECT"},
    NamedFunction{Function::CreatePalette, "META_CREATEPALETTE"},
    NamedFunction{Function::CreatePatternBrush, "META_CREATEPATTERNBRUSH"},
    NamedFunction{Function::CreatePenIndirect, "META_CREATEPENINDIRECT"},
    NamedFunction{Function::CreateFontIndirect, "META_CREATEFONTINDIRECT"},
    NamedFunction{Function::CreateBrushIndirect, "META_CREATEBRUSHINDIRECT"},
    NamedFunction{Function::CreateBitmapIndirect, "META_CREATEBITMAPINDIRECT"},
    NamedFunction{Function::CreateBitmap, "META_CREATEBITMAP"},
};

std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

using forms::bytes::Reader;

std::string record_piece(std::uint32_t function) {
    return "the " + record_name(static_cast<Function>(function)) + " record";
}

Reader record_reader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                     Function function) {
    return Reader(bytes, begin, end, record_piece, static_cast<std::uint32_t>(function));
}

Colour colour(Reader& in, const char* field) {
    const auto bytes = in.take(4, field);
    return Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Points are stored as x, y pairs.
std::vector<Point> points(Reader& in, std::size_t count, const char* field) {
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
Rect reversed_rect(Reader& in) {
    Rect r;
    r.bottom = in.i16("rectangle");
    r.right = in.i16("rectangle");
    r.top = in.i16("rectangle");
    r.left = in.i16("rectangle");
    return r;
}

// Single points are stored y, x.
Point reversed_point(Reader& in, const char* field) {
    Point p;
    p.y = in.i16(field);
    p.x = in.i16(field);
    return p;
}

template <typename Shape>
Shape arc_like(Reader& in) {
    Shape shape;
    shape.end = reversed_point(in, "end point");
    shape.start = reversed_point(in, "start point");
    shape.box = reversed_rect(in);
    return shape;
}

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
    for (std::size_t i = 0; i < available; ++i) {
        const auto c = in.u8("face name");
        if (c == 0) break;
        f.face_name.push_back(static_cast<char>(c));
    }
    return f;
}

// A region object: a header, its bounds, then scans of spans. Every count is checked against
// the bytes left before anything is allocated.
CreateRegion region(Reader& in) {
    in.u16("region chain");
    in.u16("region type");
    in.u32("region object count");
    in.u16("region size");
    const std::size_t scans = in.u16("region scan count");
    in.u16("region largest scan");
    CreateRegion r;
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
    for (std::size_t i = 0; i < scans; ++i) {
        const std::size_t at = in.pos();
        const std::size_t count = in.u16("scan coordinate count");
        const std::int16_t top = in.i16("scan top");
        const std::int16_t bottom = in.i16("scan bottom");
        if (count % 2 != 0 || count * 2 + 2 > in.remaining()) {
            throw Error(at, in.piece() + ": scan of " + std::to_string(count) +
                                " coordinates is odd or does not fit in the record");
        }
        for (std::size_t k = 0; k < count / 2; ++k) {
            const std::int16_t left = in.i16("scan line");
            const std::int16_t right = in.i16("scan line");
            r.rects.push_back(Rect{left, top, right, bottom});
        }
        if (in.u16("scan coordinate count") != count) {
            throw Error(in.pos() - 2, in.piece() + ": the scan's two coordinate counts differ");
        }
    }
    return r;
}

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
    // The advances are optional: writers leave them out when the face's own are meant.
    if (count > 0 && in.remaining() >= 2 * count) {
        r.advances.reserve(count);
        for (std::size_t i = 0; i < count; ++i) r.advances.push_back(in.i16("advance"));
    }
    return r;
}

Size reversed_size(Reader& in, const char* field) {
    Size s;
    s.height = in.i16(field);
    s.width = in.i16(field);
    return s;
}

// The bitmap records. A record with no room beyond its fixed fields (the high byte of its
// function gives their number of words) carries no bitmap, and then has a reserved word.
BitmapRecord bitmap_record(Function function, Reader& in, std::uint32_t size_words,
                           PixelBudget& budget) {
    BitmapRecord r;
    const std::uint32_t fixed_words = static_cast<std::uint16_t>(function) >> 8;
    const bool has_bitmap = size_words != fixed_words + 3;
    switch (function) {
        case Function::StretchDib: {
            r.raster_op = in.u32("raster operation");
            const std::uint16_t usage = in.u16("colour usage");
            r.source_size = reversed_size(in, "source size");
            r.source = reversed_point(in, "source position");
            r.dest_size = reversed_size(in, "destination size");
            r.dest = reversed_point(in, "destination position");
            r.bitmap = read_dib(in, usage, budget);
            return r;
        }
        case Function::DibStretchBlt:
            r.raster_op = in.u32("raster operation");
            r.source_size = reversed_size(in, "source size");
            r.source = reversed_point(in, "source position");
            if (!has_bitmap) in.u16("reserved");
            r.dest_size = reversed_size(in, "destination size");
            r.dest = reversed_point(in, "destination position");
            if (has_bitmap) r.bitmap = read_dib(in, 0, budget);
            return r;
        case Function::DibBitBlt:
            r.raster_op = in.u32("raster operation");
            r.source = reversed_point(in, "source position");
            if (!has_bitmap) in.u16("reserved");
            r.dest_size = reversed_size(in, "size");
            r.source_size = r.dest_size;
            r.dest = reversed_point(in, "destination position");
            if (has_bitmap) r.bitmap = read_dib(in, 0, budget);
            return r;
        default: {  // SetDibToDev: the bitmap's scans at one pixel a unit, always SRCCOPY
            const std::uint16_t usage = in.u16("colour usage");
            in.u16("scan count");
            in.u16("first scan");
            r.source = reversed_point(in, "source position");
            r.source_size = reversed_size(in, "size");
            r.dest_size = r.source_size;
            r.dest = reversed_point(in, "destination position");
            r.raster_op = 0x00CC0020;
            r.bitmap = read_dib(in, usage, budget);
            return r;
        }
    }
}

RecordBody body(Function function, Reader& in, std::uint32_t size_words, PixelBudget& budget) {
    switch (function) {
        case Function::Polygon:
            return Polygon{points(in, in.u16("point count"), "point count")};
        case Function::Polyline:
            return Polyline{points(in, in.u16("point count"), "point count")};
        case Function::PolyPolygon: {
            const std::size_t count = in.u16("polygon count");
            if (count > in.remaining() / 2) {
                throw Error(in.pos() - 2, record_name(function) + ": polygon count " +
                                              std::to_string(count) +
                                              " does not fit in the record");
            }
            std::vector<std::size_t> sizes(count);
            std::size_t total = 0;
            for (auto& s : sizes) {
                s = in.u16("polygon sizes");
                total += s;
            }
            if (total > in.remaining() / 4) {
                throw Error(in.pos(), record_name(function) + ": point count " +
                                          std::to_string(total) + " needs " +
                                          std::to_string(total * 4) + " bytes but the record has " +
                                          std::to_string(in.remaining()) + " left");
            }
            PolyPolygon shape;
            shape.polygons.reserve(count);
            for (const auto s : sizes) shape.polygons.push_back(points(in, s, "point count"));
            return shape;
        }
        case Function::Ellipse:
            return Ellipse{reversed_rect(in)};
        case Function::Rectangle:
            return Rectangle{reversed_rect(in)};
        case Function::RoundRect: {
            RoundRect shape;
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
        case Function::CreatePenIndirect: {
            CreatePen record;
            record.pen.style_bits = in.u16("pen style");
            record.pen.width = in.i16("pen width");
            in.i16("pen width");  // the y of the width point is not used
            record.pen.colour = colour(in, "pen colour");
            return record;
        }
        case Function::CreateBrushIndirect: {
            CreateBrush record;
            record.brush.style = in.u16("brush style");
            record.brush.colour = colour(in, "brush colour");
            record.brush.hatch = in.u16("brush hatch");
            return record;
        }
        case Function::CreateFontIndirect:
            return CreateFont{font(in)};
        case Function::SelectObject:
            return SelectObject{in.u16("object index")};
        case Function::DeleteObject:
            return DeleteObject{in.u16("object index")};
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
        case Function::IntersectClipRect:
            return IntersectClipRect{reversed_rect(in)};
        case Function::ExcludeClipRect:
            return ExcludeClipRect{reversed_rect(in)};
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
        case Function::StretchDib:
        case Function::DibStretchBlt:
        case Function::DibBitBlt:
        case Function::SetDibToDev:
            return bitmap_record(function, in, size_words, budget);
        case Function::DibCreatePatternBrush: {
            const std::uint16_t style = in.u16("brush style");
            const std::uint16_t usage = in.u16("colour usage");
            if (style != static_cast<std::uint16_t>(BrushStyle::DibPattern) &&
                style != static_cast<std::uint16_t>(BrushStyle::DibPatternPt)) {
                // An old device-dependent bitmap: kept as an object the player cannot draw.
                return UnknownRecord{size_words};
            }
            return CreatePatternBrush{read_dib(in, usage, budget)};
        }
        case Function::MoveTo:
            return MoveTo{reversed_point(in, "point")};
        case Function::LineTo:
            return LineTo{reversed_point(in, "point")};
        case Function::SetPixel: {
            SetPixel record;
            record.colour = colour(in, "colour");
            record.point = reversed_point(in, "point");
            return record;
        }
        default:
            return UnknownRecord{size_words};
    }
}

// Where the reader keeps what it tolerates: as warnings, or (strict) as the first Error.
class Faults {
  public:
    Faults(Strictness strictness, std::vector<Problem>& warnings)
        : strict_(strictness == Strictness::Strict), warnings_(warnings) {}

    void tolerate(std::size_t offset, std::string problem) {
        if (strict_) throw Error(offset, problem);
        warnings_.push_back({offset, std::move(problem)});
    }
    void tolerate(const Error& error) { tolerate(error.offset(), error.problem()); }

  private:
    bool strict_;
    std::vector<Problem>& warnings_;
};

PlaceableHeader placeable_header(std::span<const std::uint8_t> bytes, Faults& faults) {
    Reader in(bytes, 0, bytes.size(), "the file");
    in.need(kPlaceableBytes, "placeable header");
    in.u32("key");
    PlaceableHeader h;
    h.handle = in.u16("handle");
    h.bounds.left = in.i16("bounding box");
    h.bounds.top = in.i16("bounding box");
    h.bounds.right = in.i16("bounding box");
    h.bounds.bottom = in.i16("bounding box");
    h.units_per_inch = in.u16("units per inch");
    h.reserved = in.u32("reserved field");
    const std::size_t checksum_at = in.pos();
    h.checksum = in.u16("checksum");
    std::uint16_t expected = 0;
    for (std::size_t i = 0; i < checksum_at; i += 2) {
        expected ^= static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    if (expected != h.checksum) {
        faults.tolerate(checksum_at, "placeable header checksum is " + hex4(h.checksum) +
                                         " but its first ten words give " + hex4(expected));
    }
    return h;
}

Header standard_header(std::span<const std::uint8_t> bytes, std::size_t begin) {
    Reader in(bytes, begin, bytes.size(), "the file");
    in.need(kHeaderBytes, "metafile header");
    Header h;
    h.type = in.u16("type");
    if (h.type != 1 && h.type != 2) {
        throw Error(begin, "metafile header type is " + std::to_string(h.type) +
                               ", expected 1 (memory) or 2 (disk)");
    }
    h.header_words = in.u16("header size");
    if (h.header_words != 9) {
        throw Error(begin + 2, "metafile header size is " + std::to_string(h.header_words) +
                                   " words, expected 9");
    }
    h.version = in.u16("version");
    if (h.version != 0x0300 && h.version != 0x0100) {
        throw Error(begin + 4,
                    "metafile version is " + hex4(h.version) + ", expected 0x0300 or 0x0100");
    }
    h.size_words = in.u32("file size");
    h.object_count = in.u16("object count");
    h.max_record_words = in.u32("largest record size");
    h.member_count = in.u16("member count");
    return h;
}

}  // namespace

std::string record_name(Function function) {
    for (const auto& entry : kFunctionNames) {
        if (entry.function == function) return entry.name;
    }
    return "function " + hex4(static_cast<std::uint16_t>(function));
}

namespace {

// Whether a record puts something on the picture (shapes, lines, pixels).
bool is_drawing(const RecordBody& body) {
    return std::holds_alternative<Polygon>(body) || std::holds_alternative<Polyline>(body) ||
           std::holds_alternative<PolyPolygon>(body) || std::holds_alternative<Ellipse>(body) ||
           std::holds_alternative<Rectangle>(body) || std::holds_alternative<RoundRect>(body) ||
           std::holds_alternative<Arc>(body) || std::holds_alternative<Pie>(body) ||
           std::holds_alternative<Chord>(body) || std::holds_alternative<LineTo>(body) ||
           std::holds_alternative<SetPixel>(body) || std::holds_alternative<TextOut>(body) ||
           std::holds_alternative<ExtTextOut>(body) || std::holds_alternative<BitmapRecord>(body);
}

}  // namespace

bool creates_object(Function function) {
    switch (function) {
        case Function::CreatePenIndirect:
        case Function::CreateBrushIndirect:
        case Function::CreateFontIndirect:
        case Function::CreatePalette:
        case Function::CreatePatternBrush:
        case Function::DibCreatePatternBrush:
        case Function::CreateRegion:
        case Function::CreateBitmap:
        case Function::CreateBitmapIndirect:
            return true;
        default:
            return false;
    }
}

Metafile read(std::span<const std::uint8_t> bytes, Strictness strictness) {
    Metafile picture;
    Faults faults(strictness, picture.warnings);
    std::size_t begin = 0;
    if (bytes.size() >= 4 && (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                              (std::uint32_t{bytes[3]} << 24)) == kPlaceableKey) {
        picture.placeable = placeable_header(bytes, faults);
        begin = kPlaceableBytes;
    }
    if (bytes.size() - begin < kHeaderBytes) {
        throw Error(begin, "metafile header is truncated: needs " + std::to_string(kHeaderBytes) +
                               " bytes, the file has " + std::to_string(bytes.size() - begin));
    }
    picture.header = standard_header(bytes, begin);
    const Header& header = picture.header;

    // Records are read up to the end of the input whatever the header says; the size it gives
    // only decides what is worth a warning.
    const std::size_t end = bytes.size();
    const std::uint64_t stated_bytes = std::uint64_t{header.size_words} * 2;
    std::size_t stated_end = end;
    if (stated_bytes > end - begin) {
        faults.tolerate(begin + 6, "file is truncated: the header gives " +
                                       std::to_string(stated_bytes) + " bytes of metafile, only " +
                                       std::to_string(end - begin) + " are there");
    } else if (stated_bytes < kHeaderBytes) {
        faults.tolerate(begin + 6, "metafile size in the header is " +
                                       std::to_string(stated_bytes) +
                                       " bytes, less than the header itself");
    } else {
        stated_end = begin + static_cast<std::size_t>(stated_bytes);
    }
    bool warned_of_size = false;
    bool warned_of_largest = false;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    PixelBudget bitmaps(bytes.size() > (most - kMaxDibPixels) / kDecodedPixelsPerByte
                            ? most
                            : kMaxDibPixels + kDecodedPixelsPerByte * bytes.size());

    std::size_t pos = begin + kHeaderBytes;
    for (;;) {
        picture.eof_offset = pos;
        if (pos == end) {
            faults.tolerate(pos, "the metafile ends without a META_EOF record");
            return picture;
        }
        // A record that cannot be read ends the records: there is no telling where the next
        // one starts.
        if (end - pos < kRecordHeaderBytes) {
            faults.tolerate(pos, "record header is truncated: needs 6 bytes, " +
                                     std::to_string(end - pos) + " are left in the metafile");
            return picture;
        }
        Reader head(bytes, pos, end, "the record header");
        const std::uint32_t size_words = head.u32("size");
        const auto function = static_cast<Function>(head.u16("function"));
        const auto name = [function] { return record_name(function); };
        if (size_words < kMinRecordWords) {
            faults.tolerate(pos, name() + " record size is " + std::to_string(size_words) +
                                     " words, less than the minimum of 3");
            return picture;
        }
        const std::uint64_t record_bytes = std::uint64_t{size_words} * 2;
        if (record_bytes > end - pos) {
            faults.tolerate(pos, name() + " record of " + std::to_string(record_bytes) +
                                     " bytes runs past the end of the metafile (" +
                                     std::to_string(end - pos) + " bytes left)");
            return picture;
        }
        if (!warned_of_size && record_bytes > stated_end - std::min(pos, stated_end)) {
            faults.tolerate(pos, name() + " record of " + std::to_string(record_bytes) +
                                     " bytes runs past the end of the metafile that the header "
                                     "gives (" +
                                     std::to_string(stated_end - std::min(pos, stated_end)) +
                                     " bytes left)");
            warned_of_size = true;
        }
        if (!warned_of_largest && size_words > header.max_record_words) {
            faults.tolerate(pos, name() + " record of " + std::to_string(size_words) +
                                     " words is larger than the largest record size " +
                                     std::to_string(header.max_record_words) +
                                     " given in the header");
            warned_of_largest = true;
        }
        const std::size_t record_end = pos + static_cast<std::size_t>(record_bytes);
        if (function == Function::Eof) {
            picture.trailing_bytes = bytes.size() - record_end;
            return picture;
        }
        Reader params = record_reader(bytes, pos + kRecordHeaderBytes, record_end, function);
        try {
            picture.records.push_back(
                Record{pos, function, body(function, params, size_words, bitmaps)});
        } catch (const OverBudget& error) {
            // Not a fault of the file, so a warning even when strict.
            picture.warnings.push_back(
                {error.offset(), error.problem() + "; the rest of the file is skipped"});
            return picture;
        } catch (const Error& error) {
            faults.tolerate(error);
            return picture;
        }
        pos = record_end;
    }
}

namespace {

// The logical box of what the records draw, ignoring any change of window between them.
class DrawnBox {
  public:
    void add(Point p) {
        x0_ = std::min<std::int32_t>(x0_, p.x);
        y0_ = std::min<std::int32_t>(y0_, p.y);
        x1_ = std::max<std::int32_t>(x1_, p.x);
        y1_ = std::max<std::int32_t>(y1_, p.y);
        empty_ = false;
    }
    void add(const Rect& r) {
        add(Point{r.left, r.top});
        add(Point{r.right, r.bottom});
    }
    void add(const std::vector<Point>& points) {
        for (const Point p : points) add(p);
    }

    void add(const Record& record, Point& position) {
        std::visit(
            [&](const auto& body) {
                using T = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<T, Polygon> || std::is_same_v<T, Polyline>) {
                    add(body.points);
                } else if constexpr (std::is_same_v<T, PolyPolygon>) {
                    for (const auto& polygon : body.polygons) add(polygon);
                } else if constexpr (std::is_same_v<T, Ellipse> || std::is_same_v<T, Rectangle> ||
                                     std::is_same_v<T, RoundRect> || std::is_same_v<T, Arc> ||
                                     std::is_same_v<T, Pie> || std::is_same_v<T, Chord>) {
                    add(body.box);
                } else if constexpr (std::is_same_v<T, BitmapRecord>) {
                    add(body.dest);
                    const auto far = [](int v) {
                        return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
                    };
                    add(Point{far(body.dest.x + body.dest_size.width),
                              far(body.dest.y + body.dest_size.height)});
                } else if constexpr (std::is_same_v<T, MoveTo>) {
                    position = body.point;
                } else if constexpr (std::is_same_v<T, LineTo>) {
                    add(position);
                    add(body.point);
                    position = body.point;
                } else if constexpr (std::is_same_v<T, SetPixel> || std::is_same_v<T, TextOut> ||
                                     std::is_same_v<T, ExtTextOut>) {
                    // A text's extent needs its font: its reference point stands for it.
                    if constexpr (std::is_same_v<T, SetPixel>) {
                        add(body.point);
                    } else {
                        add(body.origin);
                    }
                }
            },
            record.body);
    }

    std::optional<Window> window(bool y_up) const {
        if (empty_ || x1_ == x0_ || y1_ == y0_) return std::nullopt;
        if (y_up) return Window{x0_, y1_, x1_ - x0_, y0_ - y1_};
        return Window{x0_, y0_, x1_ - x0_, y1_ - y0_};
    }

  private:
    bool empty_ = true;
    std::int32_t x0_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t y0_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t x1_ = std::numeric_limits<std::int32_t>::min();
    std::int32_t y1_ = std::numeric_limits<std::int32_t>::min();
};

bool metric(std::uint16_t mode) {
    return mode >= static_cast<std::uint16_t>(MapMode::LoMetric) &&
           mode <= static_cast<std::uint16_t>(MapMode::Twips);
}

// The mapping mode in force at the first drawing record.
std::uint16_t first_map_mode(const Metafile& picture) {
    std::uint16_t mode = static_cast<std::uint16_t>(MapMode::Text);
    for (const auto& record : picture.records) {
        if (const auto* m = std::get_if<SetMapMode>(&record.body)) {
            mode = m->mode;
        } else if (is_drawing(record.body)) {
            break;
        }
    }
    return mode;
}

}  // namespace

std::optional<Window> picture_window(const Metafile& picture) {
    std::optional<Window> window;
    std::optional<Point> origin;
    if (picture.placeable) {
        const Rect& b = picture.placeable->bounds;
        window = Window{b.left, b.top, b.right - b.left, b.bottom - b.top};
    }
    for (const auto& record : picture.records) {
        if (const auto* o = std::get_if<SetWindowOrg>(&record.body)) {
            origin = o->origin;
        } else if (const auto* e = std::get_if<SetWindowExt>(&record.body)) {
            if (!window) window = Window{};
            window->width = e->extent.width;
            window->height = e->extent.height;
        } else if (is_drawing(record.body)) {
            break;
        }
    }
    if (window && origin) {
        window->x = origin->x;
        window->y = origin->y;
    }
    if (!window) {
        // A file that never says its window is framed by what it draws, as peers show it.
        DrawnBox box;
        Point position;
        for (const auto& record : picture.records) box.add(record, position);
        window = box.window(metric(first_map_mode(picture)));
    }
    return window;
}

std::optional<Window> drawn_box(const Metafile& picture) {
    DrawnBox box;
    Point position;
    for (const auto& record : picture.records) box.add(record, position);
    return box.window(false);
}

double units_per_inch(const Metafile& picture) {
    switch (static_cast<MapMode>(first_map_mode(picture))) {
        case MapMode::LoMetric:
            return 254;
        case MapMode::HiMetric:
            return 2540;
        case MapMode::LoEnglish:
            return 100;
        case MapMode::HiEnglish:
            return 1000;
        default:
            return 1440;
    }
}

std::optional<PixelSize> natural_size(const Metafile& picture, double dpi) {
    double width = 0;
    double height = 0;
    if (picture.placeable && picture.placeable->units_per_inch != 0) {
        const Rect& b = picture.placeable->bounds;
        const double scale = dpi / picture.placeable->units_per_inch;
        width = std::abs(static_cast<double>(b.right) - b.left) * scale;
        height = std::abs(static_cast<double>(b.bottom) - b.top) * scale;
    } else if (const auto window = picture_window(picture)) {
        const double scale = dpi / units_per_inch(picture);
        width = std::abs(static_cast<double>(window->width)) * scale;
        height = std::abs(static_cast<double>(window->height)) * scale;
    }
    const double rounded_width = std::round(width);
    const double rounded_height = std::round(height);
    if (!(rounded_width >= 1 && rounded_height >= 1)) return std::nullopt;
    const double limit = std::numeric_limits<int>::max();
    if (rounded_width > limit || rounded_height > limit) return std::nullopt;
    return PixelSize{static_cast<int>(rounded_width), static_cast<int>(rounded_height)};
}

}  // namespace forms::metafile
