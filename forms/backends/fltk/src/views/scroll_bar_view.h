// The horizontal scroll bar: its arrows, track and thumb as the runtime's steps and drag.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_scroll_bar_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
