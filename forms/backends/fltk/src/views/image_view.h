// An image: its picture as the presentation's image_look says, stretched or at its own size.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_image_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
