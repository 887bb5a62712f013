#include "views/shape_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "views/form_view.h"
#include "views/picture_box_view.h"
#include "views/sprite.h"

namespace forms::fltk {

namespace {

void set_source(cairo_t* cr, Fl_Color colour) {
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(colour, r, g, b);
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

// A shape drawn anti-aliased with Cairo: its interior in BackColor when opaque, a fill pattern
// in FillColor clipped to it, and its outline in BorderColor, all inside its rectangle. It is
// rendered once and then only blended at its place: moving costs no drawing.
class ShapeView : public Fl_Widget, public View {
  public:
    ShapeView(Control& control, const ViewContext& context, const Rect& r)
        : Fl_Widget(r.x, r.y, r.w, r.h), View(control, context) {
        box(FL_NO_BOX);
        opaque_ = false;
        // Its container repaints only its own background where the shape was and is.
        area_damage_ = FL_DAMAGE_USER1;
    }
    Fl_Widget& widget() override { return *this; }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::Shape:
            case Prop::BackStyle:
            case Prop::BackColor:
            case Prop::FillStyle:
            case Prop::FillColor:
            case Prop::BorderStyle:
            case Prop::BorderColor:
                sprite_.clear();
                repaint_area();
                break;
            case Prop::Width:
            case Prop::Height:
                sprite_.clear();
                View::update(prop);
                break;
            default:
                View::update(prop);
        }
    }

    void draw() override {
        const std::optional<std::uint32_t> background = plain_background();
        if (!sprite_.fits(w(), h()) || !sprite_.on(background)) {
            sprite_.render(w(), h(), background, [this](cairo_t* cr) {
                paint(cr);
                return true;
            });
        }
        sprite_.draw(x(), y());
    }

  private:
    // What shows around and through the shape when nothing else does: the colour of a
    // container that is a flat colour under its controls (a picture box's drawing area, the
    // window), as 0xRRGGBB. Over anything else, or with another control under or over it, the
    // shape is blended where it lies.
    std::optional<std::uint32_t> plain_background() const {
        const Fl_Group* container = parent();
        if (container == nullptr) return std::nullopt;
        if (dynamic_cast<const PictureBoxView*>(container) == nullptr &&
            dynamic_cast<const FormView*>(container) == nullptr) {
            return std::nullopt;
        }
        for (int i = 0; i < container->children(); ++i) {
            const Fl_Widget* other = container->child(i);
            if (other == this || !other->visible()) continue;
            if (other->x() < x() + w() && x() < other->x() + other->w() && other->y() < y() + h() &&
                y() < other->y() + other->h()) {
                return std::nullopt;
            }
        }
        unsigned char r = 0, g = 0, b = 0;
        Fl::get_color(container->color(), r, g, b);
        return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }

    Fl_Color colour(Prop prop, Fl_Color fallback) const {
        return set_colour(prop).value_or(fallback);
    }

    void paint(cairo_t* cr) const {
        cairo_set_line_width(cr, 1.0);
        outline(cr);
        if (!control_.has(Prop::BackStyle) || stored(control_, Prop::BackStyle) != 0) {
            set_source(cr, colour(Prop::BackColor, FL_BACKGROUND2_COLOR));
            cairo_fill_preserve(cr);
        }
        const int fill_style =
            control_.has(Prop::FillStyle) ? stored_integer(control_, Prop::FillStyle) : 1;
        if (fill_style != 1) {
            cairo_save(cr);
            cairo_clip_preserve(cr);
            set_source(cr, colour(Prop::FillColor, FL_BLACK));
            fill(cr, fill_style);
            cairo_restore(cr);
        }
        if (!control_.has(Prop::BorderStyle) || stored(control_, Prop::BorderStyle) != 0) {
            set_source(cr, colour(Prop::BorderColor, FL_BLACK));
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }

    // Shape 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square;
    // the outline's pixel lies just inside the rectangle.
    void outline(cairo_t* cr) const {
        const int shape = stored_integer(control_, Prop::Shape);
        double left = 0, top = 0, width = w(), height = h();
        if (shape == 1 || shape == 3 || shape == 5) {
            const double side = std::min(width, height);
            left += (width - side) / 2;
            top += (height - side) / 2;
            width = height = side;
        }
        left += 0.5;
        top += 0.5;
        width = std::max(0.0, width - 1);
        height = std::max(0.0, height - 1);
        cairo_new_path(cr);
        switch (shape) {
            case 2:
            case 3:
                cairo_save(cr);
                cairo_translate(cr, left + width / 2, top + height / 2);
                cairo_scale(cr, std::max(width, 1e-6) / 2, std::max(height, 1e-6) / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                break;
            case 4:
            case 5: {
                const double r = std::min(width, height) / 6;
                cairo_new_sub_path(cr);
                cairo_arc(cr, left + width - r, top + r, r, -M_PI / 2, 0);
                cairo_arc(cr, left + width - r, top + height - r, r, 0, M_PI / 2);
                cairo_arc(cr, left + r, top + height - r, r, M_PI / 2, M_PI);
                cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
                cairo_close_path(cr);
                break;
            }
            default:
                cairo_rectangle(cr, left, top, width, height);
                break;
        }
    }

    // FillStyle 0 solid, 2 horizontal, 3 vertical, 4 upward diagonal, 5 downward diagonal,
    // 6 cross, 7 diagonal cross: lines eight pixels apart, as hatch brushes have them.
    void fill(cairo_t* cr, int style) const {
        if (style == 0) {
            cairo_paint(cr);
            return;
        }
        constexpr int kPitch = 8;
        const double l = 0, t = 0, r = w(), b = h();
        cairo_new_path(cr);
        if (style == 2 || style == 6) {
            for (double yy = t + 0.5; yy < b; yy += kPitch) {
                cairo_move_to(cr, l, yy);
                cairo_line_to(cr, r, yy);
            }
        }
        if (style == 3 || style == 6) {
            for (double xx = l + 0.5; xx < r; xx += kPitch) {
                cairo_move_to(cr, xx, t);
                cairo_line_to(cr, xx, b);
            }
        }
        const double span = w() + h();
        if (style == 4 || style == 7) {  // rising to the right
            for (double d = 0; d < span; d += kPitch) {
                cairo_move_to(cr, l + d - h(), b);
                cairo_line_to(cr, l + d, t);
            }
        }
        if (style == 5 || style == 7) {  // falling to the right
            for (double d = 0; d < span; d += kPitch) {
                cairo_move_to(cr, l + d - h(), t);
                cairo_line_to(cr, l + d, b);
            }
        }
        cairo_stroke(cr);
    }

    Sprite sprite_;
};

}  // namespace

View* make_shape_view(Control& control, const ViewContext& context, const Rect& r) {
    return new ShapeView(control, context, r);
}

}  // namespace forms::fltk
