/*
 * Builds a hatch's tile as eight bytes by asking on_tile about each pixel in turn, row by row, and
 * keeping no state between calls.
 */
#include "forms/painter/painter.h"

namespace forms::painter {

namespace {

// Lines along the tile's last row or column, or along its diagonals.
bool on_tile(Hatch hatch, int x, int y) {
    switch (hatch) {
        case Hatch::Horizontal:
            return y == 7;
        case Hatch::Vertical:
            return x == 7;
        case Hatch::ForwardDiagonal:
            return x == y;
        case Hatch::BackwardDiagonal:
            return x + y == 7;
        case Hatch::Cross:
            return x == 7 || y == 7;
        case Hatch::DiagonalCross:
            return x == y || x + y == 7;
    }
    return false;
}

}  // namespace

std::array<std::uint8_t, 8> hatch_tile(Hatch hatch) {
    std::array<std::uint8_t, 8> rows{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The leftmost pixel is the lowest bit, so ForwardDiagonal gives 0x01 in row 0 and
            // 0x80 in row 7.
            if (on_tile(hatch, x, y)) rows[y] = static_cast<std::uint8_t>(rows[y] | (1u << x));
        }
    }
    return rows;
}

}  // namespace forms::painter
