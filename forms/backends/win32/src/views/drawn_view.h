// The controls drawn by the program itself rather than by the platform (a picture box, a shape,
// an image): a child window of our own class, drawn once per size through the GDI+ painter and
// kept as a GDI bitmap, so that a repaint (the ball moving, a window over it) is one blit.
#pragma once

#include <memory>
#include <type_traits>

#include "forms/win32/gdiplus_painter.h"
#include "views/view.h"

namespace forms::win32 {

class DrawnView : public View {
  public:
    using View::View;

    void update(Prop prop) override;
    void rescaled() override;
    void container_colour_changed() override { redraw(); }
    // The colour under the drawing changed (its container's BackColor): drawn again.
    void redraw();

  protected:
    Look look() const override;
    bool native() const override { return false; }
    LRESULT pass(UINT message, WPARAM wparam, LPARAM lparam) override;
    std::optional<LRESULT> own_message(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The colour the drawing starts from.
    virtual COLORREF under() const = 0;
    // Draws the control on a `width` by `height` canvas already painted `under()`.
    virtual void draw(painter::Painter& painter, int width, int height) = 0;
    // What is drawn over the kept bitmap at each paint (a focus cue).
    virtual void decorate(HDC, const RECT&) {}

  private:
    friend LRESULT CALLBACK drawn_procedure(HWND, UINT, WPARAM, LPARAM);
    void paint();

    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
    Bitmap kept_;
    int kept_width_ = 0, kept_height_ = 0;
};

}  // namespace forms::win32
