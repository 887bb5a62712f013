// An image: its picture stretched to its size.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_image_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
