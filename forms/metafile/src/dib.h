// Device-independent bitmaps inside metafile records, decoded to plain pixels.
#pragma once

#include <cstdint>

#include "forms/bytes/reader.h"
#include "forms/metafile/metafile.h"

namespace forms::metafile {

// Most pixels a bitmap may have (a 4096 x 4096 picture), whatever its header claims, so that a
// hostile size cannot take unbounded memory.
inline constexpr std::uint64_t kMaxDibPixels = std::uint64_t{4096} * 4096;

// Reads a DIB (header, colour table, pixels) from the rest of `in`. `colour_usage` 1 means the
// table holds palette indices. Every size is checked against the bytes left before a pixel is
// read; a fault throws Error at its offset.
Dib read_dib(forms::bytes::Reader& in, std::uint16_t colour_usage);

}  // namespace forms::metafile
