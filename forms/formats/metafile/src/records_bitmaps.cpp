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

// A device-dependent bitmap (the old Bitmap16): its rows from the top, each a whole number of
// words. One bit a pixel is monochrome, drawn in the text and background colours; 24 and 32
// bits are blue, green, red (and a byte unused); the palette devices' depths mean nothing
// without their device and are refused. `gap` bytes lie between the header and the rows.
Dib read_ddb(Reader& in, dib::PixelBudget& budget, bool& monochrome, std::size_t gap = 0) {
    const std::size_t at = in.pos();
    in.i16("bitmap type");
    const std::int16_t width = in.i16("bitmap width");
    const std::int16_t height = in.i16("bitmap height");
    const std::int16_t stride = in.i16("bitmap bytes a row");
    const std::uint8_t planes = in.u8("bitmap planes");
    const std::uint8_t bits = in.u8("bitmap bits per pixel");
    if (width <= 0 || height <= 0) {
        throw Error(at + 2, in.piece() + ": bitmap size " + std::to_string(width) + " x " +
                                std::to_string(height));
    }
    if (planes != 1 || (bits != 1 && bits != 24 && bits != 32)) {
        throw Error(at + 8, in.piece() + ": a device bitmap of " + std::to_string(planes) +
                                " planes at " + std::to_string(bits) +
                                " bits per pixel cannot be drawn without its device");
    }
    const std::int64_t least = (std::int64_t{width} * bits + 15) / 16 * 2;
    if (stride < least) {
        throw Error(at + 6, in.piece() + ": bitmap rows of " + std::to_string(stride) +
                                " bytes are shorter than " + std::to_string(width) +
                                " pixels need (" + std::to_string(least) + ")");
    }
    if (gap != 0) in.take(gap, "reserved bytes");
    const std::uint64_t needed = static_cast<std::uint64_t>(stride) * height;
    if (needed > in.remaining()) {
        throw Error(in.pos(), in.piece() + ": bitmap of " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels needs " +
                                  std::to_string(needed) + " bytes, only " +
                                  std::to_string(in.remaining()) + " are left");
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (!budget.take(pixels)) {
        throw dib::OverBudget(at, in.piece() + ": bitmap of " + std::to_string(width) + " x " +
                                      std::to_string(height) +
                                      " pixels takes the file's bitmaps past their budget (" +
                                      std::to_string(budget.left()) + " pixels left)");
    }
    const auto bytes = in.take(static_cast<std::size_t>(needed), "bitmap pixels");
    Dib out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(pixels)), false,
            false};
    monochrome = bits == 1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
        std::uint32_t* line = out.pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (bits == 1) {
                line[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
            } else {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
                line[x] =
                    0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            }
        }
    }
    return out;
}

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
        case Function::StretchBlt:
            r.raster_op = in.u32("raster operation");
            r.source_size = reversed_size(in, "source size");
            r.source = reversed_point(in, "source position");
            if (!has_bitmap) in.u16("reserved");
            r.dest_size = reversed_size(in, "destination size");
            r.dest = reversed_point(in, "destination position");
            break;
        case Function::DibBitBlt:
        case Function::BitBlt:
            r.raster_op = in.u32("raster operation");
            r.source = reversed_point(in, "source position");
            if (!has_bitmap) in.u16("reserved");
            r.dest_size = reversed_size(in, "size");
            r.source_size = r.dest_size;
            r.dest = reversed_point(in, "destination position");
            break;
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
    if (!has_bitmap) return r;
    if (function == Function::BitBlt || function == Function::StretchBlt) {
        r.bitmap = read_ddb(in, budget, r.monochrome);
    } else {
        r.bitmap = read_dib(in, 0, budget);
    }
    return r;
}

}  // namespace

std::optional<RecordBody> read_bitmap(Function function, Reader& in, std::uint32_t size_words,
                                      dib::PixelBudget& budget) {
    switch (function) {
        case Function::StretchDib:
        case Function::DibStretchBlt:
        case Function::DibBitBlt:
        case Function::SetDibToDev:
        case Function::BitBlt:
        case Function::StretchBlt:
            return bitmap_record(function, in, size_words, budget);
        case Function::PatBlt: {  // the brush, or the operation alone, over a box
            BitmapRecord r;
            r.raster_op = in.u32("raster operation");
            r.dest_size = reversed_size(in, "size");
            r.dest = reversed_point(in, "position");
            return r;
        }
        case Function::CreatePatternBrush: {
            // An old device bitmap: its header, the address its bits had in memory and
            // eighteen reserved bytes, then its rows.
            CreatePatternBrush brush;
            brush.pattern = read_ddb(in, budget, brush.monochrome, 4 + 18);
            return brush;
        }
        case Function::DibCreatePatternBrush: {
            const std::uint16_t style = in.u16("brush style");
            const std::uint16_t usage = in.u16("colour usage");
            if (style == static_cast<std::uint16_t>(BrushStyle::Pattern)) {
                // The colour usage means nothing here, and a one-bit bitmap's colours are the
                // ones in force when it fills.
                dib::Bitmap bitmap = dib::read(in, {.indices = true}, budget);
                CreatePatternBrush brush{Dib{bitmap.width, bitmap.height, std::move(bitmap.pixels),
                                             false, bitmap.bottom_up}};
                if (bitmap.bits == 1) {
                    brush.monochrome = true;
                    for (std::size_t i = 0; i < bitmap.indices.size(); ++i) {
                        brush.pattern.pixels[i] =
                            bitmap.indices[i] != 0 ? 0xFFFFFFFFu : 0xFF000000u;
                    }
                }
                return brush;
            }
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
