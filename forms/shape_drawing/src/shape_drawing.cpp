// A shape is its outline filled with its back colour, its fill pattern clipped to the outline,
// and the outline stroked, all inside its rectangle.
#include "forms/shape_drawing/shape_drawing.h"

#include <algorithm>
#include <numbers>

namespace forms::shape_drawing {

namespace {

using painter::Path;
constexpr double kPi = std::numbers::pi;

// The outline's pixel lies just inside the rectangle; squares and circles are centred in it.
Path outline(int shape, int pixels_wide, int pixels_high) {
    double left = 0, top = 0, width = pixels_wide, height = pixels_high;
    if (shape == 1 || shape == 3 || shape == 5) {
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
        case 2:
        case 3:
            path.arc({left + width / 2, top + height / 2}, std::max(width, 1e-6) / 2,
                     std::max(height, 1e-6) / 2, 0, 2 * kPi);
            break;
        case 4:
        case 5: {
            const double r = std::min(width, height) / 6;
            path.new_sub_path();
            path.arc({left + width - r, top + r}, r, r, -kPi / 2, 0);
            path.arc({left + width - r, top + height - r}, r, r, 0, kPi / 2);
            path.arc({left + r, top + height - r}, r, r, kPi / 2, kPi);
            path.arc({left + r, top + r}, r, r, kPi, 3 * kPi / 2);
            path.close();
            break;
        }
        default:
            path.rectangle(left, top, width, height);
            break;
    }
    return path;
}

// FillStyle 2 horizontal, 3 vertical, 4 upward diagonal, 5 downward diagonal, 6 cross, 7
// diagonal cross: lines eight pixels apart across the whole rectangle, as hatch brushes have
// them.
Path hatch_lines(int style, int width, int height) {
    constexpr int kPitch = 8;
    const double l = 0, t = 0, r = width, b = height;
    Path path;
    if (style == 2 || style == 6) {
        for (double y = t + 0.5; y < b; y += kPitch) {
            path.move_to({l, y});
            path.line_to({r, y});
        }
    }
    if (style == 3 || style == 6) {
        for (double x = l + 0.5; x < r; x += kPitch) {
            path.move_to({x, t});
            path.line_to({x, b});
        }
    }
    const double span = width + height;
    if (style == 4 || style == 7) {  // rising to the right
        for (double d = 0; d < span; d += kPitch) {
            path.move_to({l + d - height, b});
            path.line_to({l + d, t});
        }
    }
    if (style == 5 || style == 7) {  // falling to the right
        for (double d = 0; d < span; d += kPitch) {
            path.move_to({l + d - height, t});
            path.line_to({l + d, b});
        }
    }
    return path;
}

}  // namespace

void draw_shape(painter::Painter& painter, const ShapeLook& look, int width, int height) {
    const Path path = outline(look.shape, width, height);
    if (look.back_style != 0) {
        painter.fill(path, painter::FillRule::Winding, painter::Brush{.ink = {look.back}});
    }
    const painter::Pen line{.ink = {look.fill}, .width = 1};
    if (look.fill_style == 0) {
        painter.save();
        painter.clip(path, painter::FillRule::Winding);
        painter.paint(painter::Ink{look.fill});
        painter.restore();
    } else if (look.fill_style != 1) {
        painter.save();
        painter.clip(path, painter::FillRule::Winding);
        painter.stroke(hatch_lines(look.fill_style, width, height), line);
        painter.restore();
        // A hatched shape shows no outline: its hatch lines are the last thing drawn.
        return;
    }
    if (look.border_style != 0) {
        painter.stroke(path, painter::Pen{.ink = {look.border}, .width = 1});
    }
}

}  // namespace forms::shape_drawing
