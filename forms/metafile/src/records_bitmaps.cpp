// Bitmap and pattern brush records.
#include <optional>
#include <string>
#include <utility>

#include "records.h"

namespace forms::metafile {

Dib read_dib(Reader& in, std::uint16_t colour_usage, dib::PixelBudget& budget) {
    dib::Bitmap bitmap = dib::read(in, {.colour_usage = colour_usage}, budget);
    return Dib{bitmap.width, bitmap.height, std::move(bitmap.pixels), bitmap.palette_indices,
               bitmap.bottom_up};
}

namespace {

// The bitmap records. A record with no room beyond its fixed fields (the high byte of its
// function gives their number of words) carries no bitmap, and then has a reserved word.
BitmapRecord bitmap_record(Function function, Reader& in, std::uint32_t size_words,
                           dib::PixelBudget& budget) {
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

}  // namespace

std::optional<RecordBody> read_bitmap(Function function, Reader& in, std::uint32_t size_words,
                                      dib::PixelBudget& budget) {
    switch (function) {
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
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
