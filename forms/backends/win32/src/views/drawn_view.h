// The controls drawn by the program itself rather than by the platform (a picture box, a shape,
// an image): a child window of our own class, drawn once per size through the GDI+ painter and
// kept as a GDI bitmap, so that a repaint (a window over it) is one blit.
//
// A shape inside a drawn container is drawn by that container, in the container's own paint:
// its window stays, where the control is, for screen readers and the system's hit tests, but
// covers no pixels. Moving it (the ball at each tick) is then one repaint of the container's
// damaged rectangle, where a window that drew itself would also be copied, and the container
// repainted where it was.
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
    void created() override;
    LRESULT pass(UINT message, WPARAM wparam, LPARAM lparam) override;
    std::optional<LRESULT> own_message(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The colour the drawing starts from.
    virtual COLORREF under() const = 0;
    // Draws the control on a `width` by `height` canvas already painted `under()`.
    virtual void draw(painter::Painter& painter, int width, int height) = 0;
    // What is drawn over the kept bitmap at each paint (a focus cue).
    virtual void decorate(HDC, const RECT&) {}
    // Whether a drawn container may draw the control for it: a kind that takes no clicks and
    // no focus and has no border of the system's.
    virtual bool container_may_draw() const { return false; }

  private:
    friend LRESULT CALLBACK drawn_procedure(HWND, UINT, WPARAM, LPARAM);
    void paint();
    // The drawing at `width` by `height`, drawn again when it is not kept at that size.
    HBITMAP kept(int width, int height);
    // Draws the controls this one draws for their windows, where the paint reaches them.
    void draw_children(HDC dc, HDC memory, const RECT& area);
    // The container's paint, where this control is drawn by it, at `box`.
    void damage(const PixelRect& box) const;

    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
    Bitmap kept_;
    int kept_width_ = 0, kept_height_ = 0;
    // The container that draws this control, or none when its window does.
    const DrawnView* drawn_by_ = nullptr;
    // Where the container drew it last.
    PixelRect placed_;
};

}  // namespace forms::win32
