/*
 * Shows a form as a top-level FLTK window that follows the runtime's stored properties. The window
 * starts one pixel square, and update() then gives it its place, size, caption and colour, one
 * property at a time. draw() reports the first paint through the context, and a close request goes
 * to the runtime instead of hiding the window here.
 */
#include "views/form_view.h"

#include <FL/Fl.H>

#include <algorithm>

namespace forms::fltk {

FormView::FormView(Control& form, const ViewContext& context, const char* window_class)
    : Fl_Double_Window(0, 0, 1, 1), View(form, context) {
    // FLTK's window constructor leaves itself the current group; without this, widgets created
    // next would become its children.
    end();
    resizable(nullptr);
    box(FL_FLAT_BOX);
    color(FL_BACKGROUND_COLOR);
    xclass(window_class);
    callback(close_requested);
}

void FormView::update(Prop prop) {
    const double tpp = context_.twips_per_pixel;
    switch (prop) {
        case Prop::Caption:
            copy_label(control_.string(prop).c_str());
            break;
        case Prop::ClientLeft:
        case Prop::ClientTop:
            position(twips_to_pixels(stored_number(control_, Prop::ClientLeft), tpp),
                     twips_to_pixels(stored_number(control_, Prop::ClientTop), tpp));
            break;
        case Prop::ClientWidth:
        case Prop::ClientHeight: {
            const PixelRect client = local_pixel_bounds(control_, tpp);
            const int width = std::max(1, client.width);
            const int height = std::max(1, client.height);
            // A zero client width or height becomes 1, and equal minimum and maximum sizes stop
            // the user from resizing the window.
            size(width, height);
            size_range(width, height, width, height);
            break;
        }
        case Prop::BackColor:
            color(set_colour(prop).value_or(FL_BACKGROUND_COLOR));
            redraw();
            break;
        default:
            break;
    }
}
void FormView::draw() {
    Fl_Double_Window::draw();
    if (painted_) return;
    // Set before the call, so that a draw set off by the callback cannot report a second first
    // paint.
    painted_ = true;
    if (context_.painted) context_.painted();
}

void FormView::close_requested(Fl_Widget* widget, void*) {
    // FLTK closes a window on Escape by default; only the window manager's request does here.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    auto* self = static_cast<FormView*>(widget);
    self->deliver([self] { self->runtime().user_close(self->control_.window()); });
}

}  // namespace forms::fltk
