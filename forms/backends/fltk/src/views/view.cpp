/*
 * Carries a control's stored properties over to its FLTK widget. Properties that move the control
 * go through place, which works out the damaged area itself; the others set one widget attribute
 * and, where the look changes, ask repaint_area for a repaint. Views override update for what they
 * show differently and can fall back on this one.
 */
#include "views/view.h"

#include <FL/Fl_Group.H>

#include <algorithm>

#include "units.h"
#include "views/box_and_label_types.h"

namespace forms::fltk {

void View::update(Prop prop) {
    if (moves_control(prop)) {
        place();
        return;
    }
    Fl_Widget& w = widget();
    switch (prop) {
        case Prop::Caption:
            // The label gets its own copy, so it does not depend on how long the control's string
            // lives.
            w.copy_label(control_.string(prop).c_str());
            w.labeltype(text_label());
            repaint_area();
            break;
        case Prop::Visible:
            if (control_.boolean(prop)) {
                w.show();
                repaint_area();
            } else {
                w.hide();
            }
            break;
        case Prop::Enabled:
            if (control_.boolean(prop)) {
                w.activate();
            } else {
                w.deactivate();
            }
            break;
        case Prop::Font: {
            const FlFont f = font();
            w.labelfont(f.face);
            w.labelsize(f.size);
            repaint_area();
            break;
        }
        case Prop::BackColor:
            w.color(set_colour(prop).value_or(FL_BACKGROUND_COLOR));
            repaint_area();
            break;
        case Prop::ForeColor:
            w.labelcolor(set_colour(prop).value_or(FL_FOREGROUND_COLOR));
            repaint_area();
            break;
        default:
            break;
    }
}

void View::update_all() {
    // The call is virtual, so a view's own update sees each property first.
    for (const Prop prop : presentation::stored_properties(control_)) update(prop);
}

void View::place() {
    Fl_Widget& w = widget();
    const Rect to = bounds_of(control_, context_.twips_per_pixel);
    const Rect from{w.x(), w.y(), w.w(), w.h()};
    // The whole rectangle is read at once, so when several position properties are told in turn,
    // the first call moves the widget and the later ones stop here.
    if (to == from) return;
    w.resize(to.x, to.y, to.w, to.h);
    if (Fl_Group* parent = w.parent(); parent != nullptr && w.visible()) {
        // A step up, down or sideways: both places are one rectangle, and one is cheaper for
        // FLTK's region arithmetic and the clip it sets.
        const bool column =
            from.x == to.x && from.w == to.w && from.y <= to.y + to.h && to.y <= from.y + from.h;
        const bool row =
            from.y == to.y && from.h == to.h && from.x <= to.x + to.w && to.x <= from.x + from.w;
        if (column || row) {
            // The two places touch or overlap and agree on the other axis, so their union holds no
            // extra pixels: 20 x 20 at (10, 10) moved to (10, 15) damages 20 x 25 at (10, 10).
            const int x = std::min(from.x, to.x), y = std::min(from.y, to.y);
            parent->damage(area_damage_, x, y, std::max(from.x + from.w, to.x + to.w) - x,
                           std::max(from.y + from.h, to.y + to.h) - y);
        } else {
            parent->damage(area_damage_, from.x, from.y, from.w, from.h);
            parent->damage(area_damage_, to.x, to.y, to.w, to.h);
        }
    }
}

void View::repaint_area() const {
    Fl_Widget& w = const_cast<View*>(this)->widget();
    // A widget that leaves pixels unpainted would draw over its old look, so the container is
    // damaged there and repaints its background first.
    if (Fl_Group* parent = w.parent(); parent != nullptr && !opaque_) {
        parent->damage(area_damage_, w.x(), w.y(), w.w(), w.h());
    } else {
        w.redraw();
    }
}

// An empty result means no colour was chosen; each caller then supplies the FLTK default that
// suits its property.
std::optional<Fl_Color> View::set_colour(Prop prop) const {
    const std::optional<Colour> colour = presentation::chosen_colour(control_, prop);
    if (!colour) return std::nullopt;
    return to_fl_color(*colour);
}

FlFont View::font() const { return context_.fonts->get(presentation::font_of(control_)); }
}  // namespace forms::fltk
