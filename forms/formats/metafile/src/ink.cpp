// Drawing modes as blends: the nearest a painter that mixes colours comes to each.
#include "forms/metafile/ink.h"

namespace forms::metafile {

namespace {

using painter::Blend;
using painter::Ink;

// Flips each channel about 255, so {200, 30, 0} becomes {55, 225, 255}. The subtraction yields
// int, which the braces would refuse to narrow without the casts.
painter::Colour inverted(painter::Colour c) {
    return {static_cast<std::uint8_t>(255 - c.red), static_cast<std::uint8_t>(255 - c.green),
            static_cast<std::uint8_t>(255 - c.blue)};
}

}  // namespace

// An empty result means there is nothing to draw, not that the mode is unsupported. The default
// takes R2_COPYPEN and the four modes that approximated_as_copy names, so the two switches must
// change together.
std::optional<Ink> ink_for(Rop2 op, painter::Colour colour) {
    switch (op) {
        case Rop2::Black:
            return Ink{{0, 0, 0}, Blend::Over};
        case Rop2::White:
            return Ink{{255, 255, 255}, Blend::Over};
        case Rop2::Nop:
            return std::nullopt;
        case Rop2::NotCopyPen:
            return Ink{inverted(colour), Blend::Over};
        case Rop2::Not:
            // The difference from white is 255 - d for a destination channel d, so 40 becomes 215
            // whatever the pen's colour.
            return Ink{{255, 255, 255}, Blend::Difference};
        case Rop2::XorPen:
            // Equals a bitwise XOR where either channel is 0 or 255; in between it only comes
            // near, as 200 and 100 give 100 here and 172 by bits.
            return Ink{colour, Blend::Difference};
        case Rop2::NotXorPen:
            return Ink{inverted(colour), Blend::Difference};
        case Rop2::MaskPen:
            return Ink{colour, Blend::Multiply};
        case Rop2::MaskNotPen:
            return Ink{inverted(colour), Blend::Multiply};
        case Rop2::MergePen:
            return Ink{colour, Blend::Screen};
        case Rop2::MergeNotPen:
            return Ink{inverted(colour), Blend::Screen};
        default:
            return Ink{colour, Blend::Over};
    }
}

bool approximated_as_copy(Rop2 op) {
    switch (op) {
        case Rop2::NotMergePen:
        case Rop2::MaskPenNot:
        case Rop2::NotMaskPen:
        case Rop2::MergePenNot:
            return true;
        default:
            return false;
    }
}

// An empty result means that the operation has no blend here, while Source::Nothing is a known one
// that leaves the destination alone. SRCCOPY, 0x00CC0020, is found by its index 0xCC.
std::optional<BitmapInk> bitmap_ink(std::uint32_t raster_op) {
    using Source = BitmapInk::Source;
    // The operation's index, its third byte, says what it does; the low word only says how a
    // device computes it.
    switch ((raster_op >> 16) & 0xFF) {
        case 0xCC:  // SRCCOPY
            return BitmapInk{Source::Bitmap, Blend::Over};
        case 0x88:  // SRCAND
            return BitmapInk{Source::Bitmap, Blend::Multiply};
        case 0xEE:  // SRCPAINT
            return BitmapInk{Source::Bitmap, Blend::Screen};
        case 0x66:  // SRCINVERT
            return BitmapInk{Source::Bitmap, Blend::Difference};
        case 0xF0:  // PATCOPY
            return BitmapInk{Source::Brush, Blend::Over};
        case 0x00:  // BLACKNESS
            return BitmapInk{Source::Black, Blend::Over};
        case 0xFF:  // WHITENESS
            return BitmapInk{Source::White, Blend::Over};
        case 0x55:  // DSTINVERT
            return BitmapInk{Source::White, Blend::Difference};
        case 0xAA:  // the destination as it is
            return BitmapInk{Source::Nothing, Blend::Over};
        default:
            return std::nullopt;
    }
}

}  // namespace forms::metafile
