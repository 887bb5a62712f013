// Image: its picture as the presentation's image_look says (stretched to its size, or at its own
// cut to the box, framed or not), on its container's colour. The picture is read and decoded
// once, when it is first shown and again only when Picture changes, so what the reader says
// about it is said once; it is drawn again only for a new size, colour or look.
#include <cstdio>

#include "forms/metafile/player.h"
#include "forms/painter/painter.h"
#include "forms/presentation/presentation.h"
#include "views/drawn_view.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

class ImageView final : public DrawnView {
  public:
    using DrawnView::DrawnView;

    void update(Prop prop) override {
        if (prop == Prop::Picture) read_.reset();
        DrawnView::update(prop);
    }

  protected:
    COLORREF under() const override {
        return colour_of(*control_.container(), Prop::BackColor, COLOR_BTNFACE);
    }

    void draw(painter::Painter& painter, int width, int height) override {
        if (!read_) {
            read_ = presentation::read_picture(control_);
            // A picture that cannot be read shows nothing, and says why once.
            for (const std::string& message : read_->messages) {
                std::fprintf(stderr, "%s: %s: %s\n", host_.program().c_str(),
                             control_.name().c_str(), message.c_str());
            }
        }
        const presentation::ImageLook look = presentation::image_look(
            control_, read_->picture ? &*read_->picture : nullptr, host_.twips_per_pixel());
        // At its own size the picture is cut to the canvas, which is the box.
        if (read_->picture) metafile::play(*read_->picture, painter, look.width, look.height);
        if (look.border && width > 0 && height > 0) {
            // One black pixel along the box's edge, over the picture.
            painter::Path frame;
            frame.rectangle(0, 0, width, height);
            if (width > 2 && height > 2) frame.rectangle(1, 1, width - 2, height - 2);
            painter.fill(frame, painter::FillRule::EvenOdd, painter::Brush{});
        }
    }

  private:
    std::optional<presentation::PictureRead> read_;
};

}  // namespace

std::unique_ptr<View> make_image_view(Control& control, ViewHost& host) {
    return std::make_unique<ImageView>(control, host);
}

}  // namespace forms::win32
