// Shape: drawn, not clicked (its clicks are its container's), on its container's colour.
#include "forms/presentation/presentation.h"
#include "forms/shape_drawing/shape_drawing.h"
#include "views/drawn_view.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

class ShapeView final : public DrawnView {
  public:
    using DrawnView::DrawnView;

  protected:
    COLORREF under() const override {
        // Read from the container at each call, so no copy of the colour can go stale; the shape
        // must have a container.
        return colour_of(*control_.container(), Prop::BackColor, COLOR_BTNFACE);
    }

    void draw(painter::Painter& painter, int width, int height) override {
        shape_drawing::draw_shape(painter, presentation::shape_look(control_), width, height);
    }

    bool container_may_draw() const override { return true; }

    std::optional<LRESULT> own_message(UINT message, WPARAM wparam, LPARAM lparam) override {
        // The system then offers the mouse to the windows beneath in the same thread, which is how
        // a click on the shape reaches its container. Answered before DrawnView sees the message.
        if (message == WM_NCHITTEST) return HTTRANSPARENT;
        return DrawnView::own_message(message, wparam, lparam);
    }
};

}  // namespace

std::unique_ptr<View> make_shape_view(Control& control, ViewHost& host) {
    return std::make_unique<ShapeView>(control, host);
}

}  // namespace forms::win32
