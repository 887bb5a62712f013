// The view of each kind, made by make_view (make_view.cpp).
#pragma once

#include <memory>

#include "views/view.h"

namespace forms::win32 {

std::unique_ptr<View> make_frame_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_command_button_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_option_button_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_check_box_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_label_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_text_box_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_scroll_bar_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_picture_box_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_shape_view(Control& control, ViewHost& host);
std::unique_ptr<View> make_image_view(Control& control, ViewHost& host);

}  // namespace forms::win32
