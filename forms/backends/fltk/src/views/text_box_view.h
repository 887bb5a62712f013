// The text box: an FLTK text editor whose text is the control's Text.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_text_box_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
