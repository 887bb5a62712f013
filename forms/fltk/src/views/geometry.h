// Where a control lies on the window, in pixels, from its stored values in twips.
#pragma once

#include "forms/control.h"

namespace forms::fltk {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A stored number of any numeric type, as double.
double number(const Control& control, Prop prop);
// A stored number, or 0 when the control has none.
double stored(const Control& control, Prop prop);
Integer stored_integer(const Control& control, Prop prop);
// The control's outer rectangle in window coordinates.
Rect bounds_of(const Control& control, double twips_per_pixel);
// The picture box's border in pixels on each side: its drawing area lies inside it.
int border_of(const Control& picture_box);

}  // namespace forms::fltk
