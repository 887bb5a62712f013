// Raster operations as blends: the nearest a painter that mixes colours comes to each.
#include "forms/painter/painter.h"

namespace forms::painter {

namespace {

Colour inverted(Colour c) {
    return Colour{static_cast<std::uint8_t>(255 - c.red), static_cast<std::uint8_t>(255 - c.green),
                  static_cast<std::uint8_t>(255 - c.blue)};
}

}  // namespace

std::optional<Ink> ink_for(RasterOp op, Colour colour) {
    switch (op) {
        case RasterOp::Black:
            return Ink{Colour{0, 0, 0}, Blend::Over};
        case RasterOp::White:
            return Ink{Colour{255, 255, 255}, Blend::Over};
        case RasterOp::Nop:
            return std::nullopt;
        case RasterOp::NotCopyPen:
            return Ink{inverted(colour), Blend::Over};
        case RasterOp::Not:
            return Ink{Colour{255, 255, 255}, Blend::Difference};
        case RasterOp::XorPen:
            return Ink{colour, Blend::Difference};
        case RasterOp::NotXorPen:
            return Ink{inverted(colour), Blend::Difference};
        case RasterOp::MaskPen:
            return Ink{colour, Blend::Multiply};
        case RasterOp::MaskNotPen:
            return Ink{inverted(colour), Blend::Multiply};
        case RasterOp::MergePen:
            return Ink{colour, Blend::Screen};
        case RasterOp::MergeNotPen:
            return Ink{inverted(colour), Blend::Screen};
        default:
            return Ink{colour, Blend::Over};
    }
}

bool approximated_as_copy(RasterOp op) {
    switch (op) {
        case RasterOp::NotMergePen:
        case RasterOp::MaskPenNot:
        case RasterOp::NotMaskPen:
        case RasterOp::MergePenNot:
            return true;
        default:
            return false;
    }
}

}  // namespace forms::painter
