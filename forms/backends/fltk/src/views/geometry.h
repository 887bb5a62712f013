// Where a control's widget lies on the window, in FLTK's terms; the arithmetic is the shared
// presentation's (forms/placement.h).
#pragma once

#include "forms/control.h"
#include "forms/placement.h"
#include "forms/presentation/presentation.h"

namespace forms::fltk {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The control's outer rectangle in window coordinates, as FLTK places its widget.
inline Rect bounds_of(const Control& control, double twips_per_pixel) {
    const PixelRect r = pixel_bounds(control, twips_per_pixel);
    return {r.x, r.y, r.width, r.height};
}

}  // namespace forms::fltk
