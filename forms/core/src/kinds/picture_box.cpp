// PictureBox: a box with a drawing area that holds controls. Its inner size (ScaleWidth,
// ScaleHeight, in twips) is its outer size less its sunken border of 2 pixels on each side, and
// follows every change of its size or border. It takes the focus at its Tab place.
#include <algorithm>

#include "forms/control.h"
#include "kinds.h"

namespace forms::kinds {
namespace {

constexpr int sunken_border_pixels = 2;

class PictureBox final : public ControlKind {
  public:
    PictureBox()
        : ControlKind({
              .kind = Kind::PictureBox,
              .name = "PictureBox",
              .properties = on_screen({
                  tab_index(),
                  colour(Prop::BackColor, control_grey),
                  integer(Prop::BorderStyle, 1, 0, 1),
                  integer(Prop::ScaleMode, 1, 0, 7),
                  {Prop::ScaleWidth, Type::Single, Single{0}, 0, 0, false},
                  {Prop::ScaleHeight, Type::Single, Single{0}, 0, 0, false},
              }),
              .events = {Event::Click},
              .contains = true,
              .focus = Focus::Tab,
          }) {}

    int inner_border(const Control& box) const override {
        return box.integer(Prop::BorderStyle) == 1 ? sunken_border_pixels : 0;
    }

    void created(KindContext& context, Control& box) const override { rescale(context, box); }

    void changed(KindContext& context, Control& box, Prop prop) const override {
        if (prop == Prop::Width || prop == Prop::Height || prop == Prop::BorderStyle) {
            rescale(context, box);
        }
    }

  private:
    void rescale(const KindContext& context, Control& box) const {
        const double border = 2 * inner_border(box) * context.twips_per_pixel();
        box.store(Prop::ScaleWidth,
                  static_cast<Single>(std::max(0.0, box.single(Prop::Width) - border)));
        box.store(Prop::ScaleHeight,
                  static_cast<Single>(std::max(0.0, box.single(Prop::Height) - border)));
    }
};

}  // namespace

const ControlKind& picture_box() {
    static const PictureBox kind;
    return kind;
}

}  // namespace forms::kinds
