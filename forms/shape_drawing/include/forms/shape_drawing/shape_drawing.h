// A shape control's drawing: its outline, interior, fill pattern and border, from the values
// of its properties, through the painter.
#pragma once

#include "forms/painter/painter.h"

namespace forms::shape_drawing {

// The shape's properties as drawn; colours as the backend shows them.
struct ShapeLook {
    int shape = 0;         // Shape: 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded
                           // rectangle, 5 rounded square
    int back_style = 1;    // BackStyle: 0 transparent, else the interior in `back`
    int fill_style = 1;    // FillStyle: 0 solid, 1 transparent, 2 to 7 hatches in `fill`
    int border_style = 1;  // BorderStyle: 0 none, else a one-pixel line in `border`
    painter::Colour back{255, 255, 255};
    painter::Colour fill{0, 0, 0};
    painter::Colour border{0, 0, 0};
};

// Draws the shape into the rectangle (0, 0, width, height) of whole pixels.
void draw_shape(painter::Painter& painter, const ShapeLook& look, int width, int height);

}  // namespace forms::shape_drawing
