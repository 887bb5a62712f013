// A label: its caption in a box of its BackColor, optionally with a thin border.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_label_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
