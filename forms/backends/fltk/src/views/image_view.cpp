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

// An image: its picture as the presentation's image_look says (stretched to its size, or at its
// own, with or without a border). The picture is decoded once and kept rendered at the last few
// sizes it was shown at.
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
        read();
        const presentation::ImageLook look = presentation::image_look(
            control_, cache_ ? &cache_->picture() : nullptr, context_.twips_per_pixel);
        if (!sprite_.fits(look.width, look.height) && !failed_) failed_ = !render(look);
        // A picture at its own size is cut to the box.
        fl_push_clip(x(), y(), w(), h());
        sprite_.draw(x(), y());
        fl_pop_clip();
        if (look.border) {
            fl_color(FL_BLACK);
            fl_rect(x(), y(), w(), h());
        }
    }

  private:
    // Pictures are placeable metafiles, read once; one that cannot be read shows nothing.
    void read() {
        if (cache_ || read_) return;
        read_ = true;
        presentation::PictureRead read = presentation::read_picture(control_);
        for (const std::string& message : read.messages) {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
        if (read.picture) cache_.emplace(std::move(*read.picture));
    }

    bool render(const presentation::ImageLook& look) {
        if (look.width <= 0 || look.height <= 0 || !cache_) return false;
        try {
            return sprite_.copy(cache_->surface(look.width, look.height).get());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n",
                         presentation::picture_draw_failure(control_, error.what()).c_str());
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
