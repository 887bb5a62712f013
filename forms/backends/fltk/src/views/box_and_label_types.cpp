#include "views/box_and_label_types.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

namespace forms::fltk {

namespace {

// One ring of a box's edge, `inset` pixels in: its top and left lines, then its bottom and right.
void ring(int x, int y, int w, int h, int inset, Fl_Color top_left, Fl_Color bottom_right) {
    const int l = x + inset, t = y + inset, r = x + w - 1 - inset, b = y + h - 1 - inset;
    if (r <= l || b <= t) return;
    fl_color(top_left);
    fl_xyline(l, t, r - 1);
    fl_yxline(l, t, b - 1);
    fl_color(bottom_right);
    fl_xyline(l, b, r);
    fl_yxline(r, t, b);
}

// The classic client edge: a shadow and highlight outer ring, a dark and face inner one.
void draw_sunken(int x, int y, int w, int h, Fl_Color colour) {
    fl_rectf(x + 2, y + 2, w - 4, h - 4, Fl::box_color(colour));
    ring(x, y, w, h, 0, palette::shadow, palette::highlight);
    ring(x, y, w, h, 1, palette::dark_shadow, palette::face);
}

// A raised face: lit outer and inner rings, dark below and right.
void draw_raised(int x, int y, int w, int h, Fl_Color colour) {
    fl_rectf(x + 2, y + 2, w - 4, h - 4, Fl::box_color(colour));
    ring(x, y, w, h, 0, palette::light, palette::dark_shadow);
    ring(x, y, w, h, 1, palette::highlight, palette::shadow);
}

// Pressed: one shadow line round a flat face.
void draw_pressed(int x, int y, int w, int h, Fl_Color colour) {
    fl_rectf(x + 1, y + 1, w - 2, h - 2, Fl::box_color(colour));
    fl_color(palette::shadow);
    fl_rect(x, y, w, h);
}

// Pressed boxes are the raised one's number with its lowest bit set (fl_down()).
constexpr Fl_Boxtype kRaised = static_cast<Fl_Boxtype>((FL_FREE_BOXTYPE + 2) & ~1);
static_assert(kRaised > FL_FREE_BOXTYPE && kRaised % 2 == 0);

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

Fl_Boxtype raised_box() {
    static const Fl_Boxtype box = [] {
        Fl::set_boxtype(kRaised, draw_raised, 2, 2, 4, 4);
        Fl::set_boxtype(fl_down(kRaised), draw_pressed, 1, 1, 2, 2);
        return kRaised;
    }();
    return box;
}

void style_scroll_bar(Fl_Scrollbar& bar) {
    bar.box(FL_FLAT_BOX);
    bar.color(palette::light);
    bar.slider(raised_box());
    bar.selection_color(palette::face);
}

}  // namespace forms::fltk
