#include "views/image_view.h"

#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "forms/metafile_cairo/picture_cache.h"
#include "views/clickable.h"
#include "views/sprite.h"

namespace forms::fltk {

namespace {

// An image: its picture stretched to its size. The picture is decoded once and kept rendered at
// the last few sizes it was shown at.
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
        if (prop == Prop::Picture) {
            cache_.reset();
            read_ = false;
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
        if (presentation::style_on(control_, Prop::BorderStyle)) {
            fl_color(FL_BLACK);
            fl_rect(x(), y(), w(), h());
        }
    }

  private:
    // Pictures are placeable metafiles; one that cannot be read shows nothing.
    bool render() {
        if (w() <= 0 || h() <= 0) return false;
        try {
            if (!cache_) {
                if (read_) return false;  // read once: it had nothing to show
                read_ = true;
                presentation::PictureRead read = presentation::read_picture(control_);
                for (const std::string& message : read.messages) {
                    std::fprintf(stderr, "%s\n", message.c_str());
                }
                if (!read.picture) return false;
                cache_.emplace(std::move(*read.picture));
            }
            return sprite_.copy(cache_->surface(w(), h()).get());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cannot draw a picture: %s\n", error.what());
            return false;
        }
    }

    std::optional<metafile::PictureCache> cache_;
    Sprite sprite_;
    bool read_ = false;    // the picture has been read since it was last set
    bool failed_ = false;  // a picture that cannot be drawn is not tried again at every repaint
};

}  // namespace

View* make_image_view(Control& control, const ViewContext& context, const Rect& r) {
    return new ImageView(control, context, r);
}

}  // namespace forms::fltk
