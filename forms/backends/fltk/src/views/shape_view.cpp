#include "views/shape_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <cairo.h>

#include <cstdint>
#include <optional>

#include "forms/painter_cairo/cairo_painter.h"
#include "forms/shape_drawing/shape_drawing.h"
#include "views/form_view.h"
#include "views/picture_box_view.h"
#include "views/sprite.h"

namespace forms::fltk {

namespace {

// A shape drawn anti-aliased through the painter on Cairo, as every backend draws it. It is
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
        if (presentation::changes_shape_look(prop)) {
            sprite_.clear();
            repaint_area();
            return;
        }
        if (prop == Prop::Width || prop == Prop::Height) sprite_.clear();
        View::update(prop);
    }

    void draw() override {
        const std::optional<std::uint32_t> background = plain_background();
        if (!sprite_.fits(w(), h()) || !sprite_.on(background)) {
            sprite_.render(w(), h(), background, [this](cairo_t* cr) {
                painter::CairoPainter painter(cr);
                shape_drawing::draw_shape(painter, presentation::shape_look(control_), w(), h());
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

    Sprite sprite_;
};

}  // namespace

View* make_shape_view(Control& control, const ViewContext& context, const Rect& r) {
    return new ShapeView(control, context, r);
}

}  // namespace forms::fltk
