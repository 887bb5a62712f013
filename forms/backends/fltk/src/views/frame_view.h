// A frame: an opaque box with an engraved border whose caption interrupts its top line.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_frame_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
