// Device-independent bitmaps inside metafile records, decoded to plain pixels.
#pragma once

#include <cstdint>

#include "forms/bytes/reader.h"
#include "forms/metafile/metafile.h"

namespace forms::metafile {

// Most pixels a bitmap may have (a 4096 x 4096 picture), whatever its header claims, so that a
// hostile size cannot take unbounded memory.
inline constexpr std::uint64_t kMaxDibPixels = std::uint64_t{4096} * 4096;

// A run-length bitmap describes at most 255 pixels with each run of two bytes; one that claims
// more pixels than 128 a byte of its encoding (beyond a small allowance for bitmaps that end
// early) cannot be what it says, and is refused before anything is allocated.
inline constexpr std::uint64_t kRlePixelsPerByte = 128;
inline constexpr std::uint64_t kRleAllowance = 65536;

// The pixels the bitmaps of one file may decode to together (see kDecodedPixelsPerByte in
// metafile.h); each decoded bitmap takes its share before it is allocated.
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

// A bitmap that would take the file past its budget: the bytes are sound, the file too large
// to decode whole.
class OverBudget : public Error {
  public:
    using Error::Error;
};

// Reads a DIB (header, colour table, pixels) from the rest of `in`. `colour_usage` 1 means the
// table holds palette indices. Every size is checked against the bytes left before a pixel is
// read; a fault throws Error at its offset, a bitmap larger than `budget` has left OverBudget.
Dib read_dib(forms::bytes::Reader& in, std::uint16_t colour_usage, PixelBudget& budget);

}  // namespace forms::metafile
