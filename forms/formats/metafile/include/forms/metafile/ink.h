// The format's drawing modes (the R2_ codes of META_SETROP2) as painter inks. A painter blends
// colours and cannot combine bits, so this is an approximation, said per mode below.
#pragma once

#include <optional>

#include "forms/metafile/metafile.h"
#include "forms/painter/painter.h"

namespace forms::metafile {

// The ink that draws `colour` under `op`; nothing for R2_NOP, which leaves the surface alone.
// Exact: R2_COPYPEN, R2_BLACK, R2_WHITE, R2_NOTCOPYPEN, R2_NOP. R2_NOT and R2_XORPEN are a
// difference (exact where the colour channels are 0 or 255); R2_NOTXORPEN is a difference with
// the inverted colour; R2_MASKPEN and R2_MASKNOTPEN multiply; R2_MERGEPEN and R2_MERGENOTPEN
// screen. The four that would invert the surface first (R2_NOTMERGEPEN, R2_MASKPENNOT,
// R2_NOTMASKPEN, R2_MERGEPENNOT) draw as R2_COPYPEN. Values outside 1..16 draw as R2_COPYPEN.
std::optional<painter::Ink> ink_for(Rop2 op, painter::Colour colour);

// Whether `ink_for` draws `op` as R2_COPYPEN because it cannot invert the surface.
bool approximated_as_copy(Rop2 op);

// What a ternary raster operation of the bitmap records draws on its destination: the
// bitmap, the brush, black or white, under a blend; nothing for the one that leaves it.
struct BitmapInk {
    enum class Source { Bitmap, Brush, Black, White, Nothing };
    Source source = Source::Bitmap;
    painter::Blend blend = painter::Blend::Over;
};

// The common operations: SRCCOPY, SRCAND (multiply), SRCPAINT (screen), SRCINVERT
// (difference), PATCOPY, BLACKNESS, WHITENESS, DSTINVERT (a difference with white) and the one
// that leaves the destination. Exact where the colours are 0 or 255. Nothing for the rest.
std::optional<BitmapInk> bitmap_ink(std::uint32_t raster_op);

}  // namespace forms::metafile
