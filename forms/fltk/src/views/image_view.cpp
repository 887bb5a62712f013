#include "views/image_view.h"

#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <variant>

#include "views/clickable.h"
#include "views/sprite.h"

namespace forms::fltk {

namespace {

// An image: its picture stretched to its size, rendered once per size.
class ImageView : public Clickable<Fl_Box> {
  public:
    ImageView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        box(FL_NO_BOX);
        opaque_ = false;  // the window's colour shows around and through the picture
    }

    void update(Prop prop) override {
        if (prop == Prop::Picture || prop == Prop::Stretch || prop == Prop::Width ||
            prop == Prop::Height) {
            sprite_.clear();
            failed_ = false;
        }
        if (prop == Prop::Picture || prop == Prop::Stretch || prop == Prop::BorderStyle) {
            repaint_area();
            return;
        }
        View::update(prop);
    }

    void draw() override {
        if (!sprite_.fits(w(), h()) && !failed_) failed_ = !render();
        sprite_.draw(x(), y());
        if (stored(control_, Prop::BorderStyle) != 0) {
            fl_color(FL_BLACK);
            fl_rect(x(), y(), w(), h());
        }
    }

  private:
    bool render() {
        if (context_.renderer == nullptr || !*context_.renderer) return false;
        if (!control_.has(Prop::Picture)) return false;
        const auto* picture = std::get_if<Picture>(&control_.value(Prop::Picture));
        if (picture == nullptr || picture->asset.empty()) return false;
        const auto bytes = runtime().picture(picture->asset);
        if (bytes.empty()) return false;
        return sprite_.render(w(), h(), std::nullopt, [&](cairo_t* cr) {
            return (*context_.renderer)(cr, bytes, w(), h());
        });
    }

    Sprite sprite_;
    bool failed_ = false;  // a picture that cannot be drawn is not tried again at every repaint
};

}  // namespace

View* make_image_view(Control& control, const ViewContext& context, const Rect& r) {
    return new ImageView(control, context, r);
}

}  // namespace forms::fltk
