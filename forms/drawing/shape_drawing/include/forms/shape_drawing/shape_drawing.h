// A shape control's drawing: its outline, interior, fill pattern and border, through the painter.
#pragma once

#include <optional>

#include "forms/painter/painter.h"

namespace forms::shape_drawing {

// Squares and circles stand centred in the rectangle; rounded corners have a radius of a sixth
// of the shorter side.
enum class Outline { Rectangle, Square, Oval, Circle, RoundedRectangle, RoundedSquare };

// The shape as drawn; colours as the backend shows them.
struct ShapeLook {
    Outline outline = Outline::Rectangle;
    // The interior's colour; none: transparent.
    std::optional<painter::Colour> back = painter::Colour{255, 255, 255};
    // Over the interior, clipped to the outline: none is transparent; a brush without a hatch is
    // solid, one with a hatch draws the hatch's lines in its ink, smoothed like the outline.
    std::optional<painter::Brush> fill{};
    // A one-pixel line along the outline; none: no border. A hatched shape shows none.
    std::optional<painter::Colour> border = painter::Colour{0, 0, 0};
};

// The codes of the Shape property (0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded
// rectangle, 5 rounded square); an unknown one is a rectangle.
Outline outline_from_code(int code);
// The codes of the FillStyle property: 0 solid, 1 transparent, 2 horizontal, 3 vertical,
// 4 upward diagonal, 5 downward diagonal, 6 cross, 7 diagonal cross; unknown is transparent.
std::optional<painter::Brush> fill_from_code(int code, painter::Colour colour);

// Draws the shape into the rectangle (0, 0, width, height) of whole pixels.
void draw_shape(painter::Painter& painter, const ShapeLook& look, int width, int height);

}  // namespace forms::shape_drawing
