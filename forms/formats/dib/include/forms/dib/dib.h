// Device-independent bitmaps (the BITMAPINFOHEADER family of headers, their colour tables and
// pixels), decoded to plain pixels: what metafile records and icon images carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/bytes/reader.h"

namespace forms::dib {

using Error = forms::bytes::Error;

// Most pixels a bitmap may have (a 4096 x 4096 picture), whatever its header claims, so that a
// hostile size cannot take unbounded memory.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{4096} * 4096;

// A run-length bitmap describes at most 255 pixels with each run of two bytes; one that claims
// more pixels than 128 a byte of its encoding (beyond a small allowance for bitmaps that end
// early) cannot be what it says, and is refused before anything is allocated.
inline constexpr std::uint64_t kRlePixelsPerByte = 128;
inline constexpr std::uint64_t kRleAllowance = 65536;

// The pixels that the bitmaps of one input may decode to together; each decoded bitmap takes
// its share before it is allocated.
class PixelBudget {
  public:
    explicit PixelBudget(std::uint64_t pixels) : left_(pixels) {}
    std::uint64_t left() const { return left_; }
    bool take(std::uint64_t pixels) {
        if (pixels > left_) return false;
        left_ -= pixels;
        return true;
    }

  private:
    std::uint64_t left_;
};

// A bitmap that would take its input past its budget: the bytes are sound, the input too large
// to decode whole.
class OverBudget : public Error {
  public:
    using Error::Error;
};

struct Options {
    // Names the bitmap in messages: "<name> colour table ...".
    std::string name = "bitmap";
    // 1 (DIB_PAL_COLORS): the table holds palette indices, read as greys of their value.
    std::uint16_t colour_usage = 0;
    // Rows the pixels hold when not the header's height (an icon's header counts its mask too).
    int rows = 0;
    // 32-bit pixels without bit fields keep their fourth byte as alpha; else all are opaque.
    bool alpha = false;
    // Keep every pixel's index (1, 4 and 8 bits uncompressed), and refuse one past the table;
    // else a missing entry is black.
    bool indices = false;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    int bits = 0;
    // Rows from the top, each pixel 0xAARRGGBB, not premultiplied.
    std::vector<std::uint32_t> pixels;
    // The colour table, 0xFFRRGGBB, for 1, 4 and 8 bits.
    std::vector<std::uint32_t> palette;
    // With Options::indices: every pixel's index into `palette`, rows from the top.
    std::vector<std::uint8_t> indices;
    // Stored from the bottom row up (a positive height).
    bool bottom_up = true;
    bool palette_indices = false;
};

// Reads a DIB (header, colour table, pixels) from `in`: the 40-byte (and larger) info headers
// and the 12-byte core header; 1, 4, 8, 16, 24 and 32 bits a pixel; bit fields and the RLE8
// and RLE4 encodings; rows bottom-up or top-down. Every size is checked against the bytes left
// before a pixel is read; a fault throws Error at its offset, a bitmap larger than `budget`
// has left throws OverBudget. `in` is left after the pixels.
Bitmap read(forms::bytes::Reader& in, const Options& options, PixelBudget& budget);

}  // namespace forms::dib
