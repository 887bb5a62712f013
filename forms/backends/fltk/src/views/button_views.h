// The command button, the option button and the check box: FLTK's buttons as they are.
#pragma once

#include "views/view.h"

namespace forms::fltk {

View* make_command_button_view(Control& control, const ViewContext& context, const Rect& r);
View* make_option_button_view(Control& control, const ViewContext& context, const Rect& r);
View* make_check_box_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
