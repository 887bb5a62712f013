// Which view each kind of control gets. No default: a new kind fails to compile here until it
// has one.
#include "views/views.h"

namespace forms::win32 {

std::unique_ptr<View> make_view(Control& control, ViewHost& host) {
    switch (control.kind()) {
        case Kind::Frame:
            return make_frame_view(control, host);
        case Kind::CommandButton:
            return make_command_button_view(control, host);
        case Kind::OptionButton:
            return make_option_button_view(control, host);
        case Kind::CheckBox:
            return make_check_box_view(control, host);
        case Kind::Label:
            return make_label_view(control, host);
        case Kind::TextBox:
            return make_text_box_view(control, host);
        case Kind::HScrollBar:
            return make_scroll_bar_view(control, host);
        case Kind::PictureBox:
            return make_picture_box_view(control, host);
        case Kind::Shape:
            return make_shape_view(control, host);
        case Kind::Image:
            return make_image_view(control, host);
        case Kind::Form:
        case Kind::Timer:
            return nullptr;
    }
    return nullptr;
}

}  // namespace forms::win32
