// The view factory: which view each kind of control gets.
#include "views/button_views.h"
#include "views/frame_view.h"
#include "views/image_view.h"
#include "views/label_view.h"
#include "views/picture_box_view.h"
#include "views/scroll_bar_view.h"
#include "views/shape_view.h"
#include "views/text_box_view.h"
#include "views/view.h"

namespace forms::fltk {

// Returns a newly allocated view for the control, or null for a kind that gets none here, so
// callers must check the result. The switch names each kind and has no default, which lets a
// compiler warn when a new kind is left out.
View* make_view(Control& control, const ViewContext& context) {
    // Converted from twips to pixels once, so that every view starts from the same window
    // rectangle.
    const Rect r = bounds_of(control, context.twips_per_pixel);
    switch (control.kind()) {
        case Kind::Frame:
            return make_frame_view(control, context, r);
        case Kind::OptionButton:
            return make_option_button_view(control, context, r);
        case Kind::CommandButton:
            return make_command_button_view(control, context, r);
        case Kind::PictureBox:
            return make_picture_box_view(control, context, r);
        case Kind::Shape:
            return make_shape_view(control, context, r);
        case Kind::HScrollBar:
            return make_scroll_bar_view(control, context, r);
        case Kind::Label:
            return make_label_view(control, context, r);
        case Kind::CheckBox:
            return make_check_box_view(control, context, r);
        case Kind::TextBox:
            return make_text_box_view(control, context, r);
        case Kind::Image:
            return make_image_view(control, context, r);
        // A form's window also needs a window class, which this function is not given; a timer
        // gets no view either.
        case Kind::Form:
        case Kind::Timer:
            break;
    }
    return nullptr;
}

}  // namespace forms::fltk
