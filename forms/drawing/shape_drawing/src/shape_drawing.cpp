// A shape is its outline filled with its back colour, its fill pattern clipped to the outline,
// and the outline stroked, all inside its rectangle.
#include "forms/shape_drawing/shape_drawing.h"

#include <algorithm>
#include <numbers>

namespace forms::shape_drawing {

namespace {

using painter::Hatch;
using painter::Path;
constexpr double kPi = std::numbers::pi;

// The outline's pixel lies just inside the rectangle; squares and circles are centred in it.
Path outline(Outline shape, int pixels_wide, int pixels_high) {
    double left = 0, top = 0, width = pixels_wide, height = pixels_high;
    if (shape == Outline::Square || shape == Outline::Circle || shape == Outline::RoundedSquare) {
        const double side = std::min(width, height);
        left += (width - side) / 2;
        top += (height - side) / 2;
        width = height = side;
    }
    left += 0.5;
    top += 0.5;
    width = std::max(0.0, width - 1);
    height = std::max(0.0, height - 1);
    Path path;
    switch (shape) {
        case Outline::Oval:
        case Outline::Circle:
            path.arc({left + width / 2, top + height / 2}, std::max(width, 1e-6) / 2,
                     std::max(height, 1e-6) / 2, 0, 2 * kPi);
            break;
        case Outline::RoundedRectangle:
        case Outline::RoundedSquare: {
            const double r = std::min(width, height) / 6;
            path.new_sub_path();
            path.arc({left + width - r, top + r}, r, r, -kPi / 2, 0);
            path.arc({left + width - r, top + height - r}, r, r, 0, kPi / 2);
            path.arc({left + r, top + height - r}, r, r, kPi / 2, kPi);
            path.arc({left + r, top + r}, r, r, kPi, 3 * kPi / 2);
            path.close();
            break;
        }
        case Outline::Rectangle:
        case Outline::Square:
            path.rectangle(left, top, width, height);
            break;
    }
    return path;
}

// The hatch's lines, eight pixels apart across the whole rectangle as the hatch tiles have them,
// but stroked as smoothed lines: a shape's hatch is drawn like its anti-aliased edge, where the
// painter's hatch brush keeps the tiles' sharp pixels.
Path hatch_lines(Hatch hatch, int width, int height) {
    constexpr int kPitch = 8;
    const double l = 0, t = 0, r = width, b = height;
    const bool horizontal = hatch == Hatch::Horizontal || hatch == Hatch::Cross;
    const bool vertical = hatch == Hatch::Vertical || hatch == Hatch::Cross;
    const bool rising = hatch == Hatch::BackwardDiagonal || hatch == Hatch::DiagonalCross;
    const bool falling = hatch == Hatch::ForwardDiagonal || hatch == Hatch::DiagonalCross;
    Path path;
    if (horizontal) {
        for (double y = t + 0.5; y < b; y += kPitch) {
            path.move_to({l, y});
            path.line_to({r, y});
        }
    }
    if (vertical) {
        for (double x = l + 0.5; x < r; x += kPitch) {
            path.move_to({x, t});
            path.line_to({x, b});
        }
    }
    const double span = width + height;
    if (rising) {
        for (double d = 0; d < span; d += kPitch) {
            path.move_to({l + d - height, b});
            path.line_to({l + d, t});
        }
    }
    if (falling) {
        for (double d = 0; d < span; d += kPitch) {
            path.move_to({l + d - height, t});
            path.line_to({l + d, b});
        }
    }
    return path;
}

}  // namespace

Outline outline_from_code(int code) {
    constexpr Outline kOutlines[] = {
        Outline::Rectangle, Outline::Square,           Outline::Oval,
        Outline::Circle,    Outline::RoundedRectangle, Outline::RoundedSquare};
    return code >= 0 && code < 6 ? kOutlines[code] : Outline::Rectangle;
}

std::optional<painter::Brush> fill_from_code(int code, painter::Colour colour) {
    // Codes 2 to 7, in order.
    constexpr Hatch kHatches[] = {Hatch::Horizontal,      Hatch::Vertical, Hatch::BackwardDiagonal,
                                  Hatch::ForwardDiagonal, Hatch::Cross,    Hatch::DiagonalCross};
    if (code == 0) return painter::Brush{.ink = {colour}};
    if (code < 2 || code > 7) return std::nullopt;
    return painter::Brush{.ink = {colour}, .hatch = kHatches[code - 2]};
}

void draw_shape(painter::Painter& painter, const ShapeLook& look, int width, int height) {
    const Path path = outline(look.outline, width, height);
    if (look.back) {
        painter.fill(path, painter::FillRule::Winding, painter::Brush{.ink = {*look.back}});
    }
    if (look.fill && !look.fill->hatch) {
        painter.save();
        painter.clip(path, painter::FillRule::Winding);
        painter.paint(look.fill->ink);
        painter.restore();
    } else if (look.fill) {
        painter.save();
        painter.clip(path, painter::FillRule::Winding);
        painter.stroke(hatch_lines(*look.fill->hatch, width, height),
                       painter::Pen{.ink = look.fill->ink, .width = 1});
        painter.restore();
        // A hatched shape shows no outline: its hatch lines are the last thing drawn.
        return;
    }
    if (look.border) painter.stroke(path, painter::Pen{.ink = {*look.border}, .width = 1});
}

}  // namespace forms::shape_drawing
