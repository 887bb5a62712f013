// A shape: a rectangle, square, oval, circle or rounded one, filled and outlined.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_shape_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
