#include "views/box_and_label_types.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace forms::fltk {

namespace {

// The classic client edge: a grey and white outer ring, a dark and light inner one.
void draw_sunken(int x, int y, int w, int h, Fl_Color colour) {
    fl_rectf(x + 2, y + 2, w - 4, h - 4, Fl::box_color(colour));
    auto ring = [&](int inset, Fl_Color top_left, Fl_Color bottom_right) {
        const int l = x + inset, t = y + inset, r = x + w - 1 - inset, b = y + h - 1 - inset;
        fl_color(top_left);
        fl_xyline(l, t, r - 1);
        fl_yxline(l, t, b - 1);
        fl_color(bottom_right);
        fl_xyline(l, b, r);
        fl_yxline(r, t, b);
    };
    ring(0, palette::shadow, palette::highlight);
    ring(1, palette::dark_shadow, palette::face);
}

}  // namespace

namespace {

// Captions are text: FLTK's normal labels would turn "@..." into drawn symbols.
void draw_text_label(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

void measure_text_label(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h, 0);
}

}  // namespace

Fl_Labeltype text_label() {
    static const Fl_Labeltype type = [] {
        Fl::set_labeltype(FL_FREE_LABELTYPE, draw_text_label, measure_text_label);
        return FL_FREE_LABELTYPE;
    }();
    return type;
}

Fl_Boxtype sunken_box() {
    static const Fl_Boxtype box = [] {
        Fl::set_boxtype(FL_FREE_BOXTYPE, draw_sunken, 2, 2, 4, 4);
        return FL_FREE_BOXTYPE;
    }();
    return box;
}

}  // namespace forms::fltk
