#include "views/picture_box_view.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "views/box_and_label_types.h"

namespace forms::fltk {

namespace {

// Whether what is drawn now is clipped to a region that lies inside the rectangle.
bool clip_inside(int x, int y, int w, int h) {
    Fl_Region region = fl_clip_region();
    if (region == nullptr) return false;  // nothing clipped: the whole window
    XRectangle box;
    XClipBox(region, &box);
    return box.x >= x && box.y >= y && box.x + box.width <= x + w && box.y + box.height <= y + h;
}

}  // namespace

PictureBoxView::PictureBoxView(Control& control, const ViewContext& context, const Rect& r)
    : Clickable(control, context, r) {
    end();
    resizable(nullptr);
    color(FL_BACKGROUND_COLOR);
    box(presentation::inner_border(control) > 0 ? sunken_box() : FL_FLAT_BOX);
}

void PictureBoxView::update(Prop prop) {
    if (prop == Prop::BorderStyle) {
        box(presentation::inner_border(control_) > 0 ? sunken_box() : FL_FLAT_BOX);
        redraw();
        return;
    }
    View::update(prop);
}

void PictureBoxView::draw() {
    const int border = presentation::inner_border(control_);
    const int ix = x() + border, iy = y() + border;
    const int iw = w() - 2 * border, ih = h() - 2 * border;
    if (damage() & FL_DAMAGE_ALL) {
        draw_box();
    } else if (damage() & FL_DAMAGE_USER1) {
        // A control inside moved: FLTK clips this to the places it left and took.
        fl_rectf(ix, iy, iw, ih, color());
    }
    // A control that moves inside damages only the places it left and took: that clip keeps
    // the drawing inside already, and setting another and back would cost two requests.
    const bool clipped_inside = clip_inside(ix, iy, iw, ih);
    if (!clipped_inside) fl_push_clip(ix, iy, iw, ih);
    draw_children();
    // Drawn at every repaint: a moving child repaints what it crosses, the line included.
    if (Fl::focus() == this && Fl::visible_focus()) {
        fl_color(FL_FOREGROUND_COLOR);
        fl_line_style(FL_DOT);
        fl_rect(ix, iy, iw, ih);
        fl_line_style(0);
    }
    if (!clipped_inside) fl_pop_clip();
}

int PictureBoxView::handle(int event) {
    switch (event) {
        case FL_FOCUS:
        case FL_UNFOCUS:
            if (!Fl::visible_focus()) return 0;
            redraw();
            return 1;
        default:
            return Clickable::handle(event);
    }
}

View* make_picture_box_view(Control& control, const ViewContext& context, const Rect& r) {
    return new PictureBoxView(control, context, r);
}

}  // namespace forms::fltk
