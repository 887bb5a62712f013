// PictureBox: a surface of its own colour that holds controls (the ball's box), a Tab stop that
// shows the focus with the system's dotted rectangle.
#include "views/drawn_view.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

class PictureBoxView final : public DrawnView {
  public:
    using DrawnView::DrawnView;

  protected:
    COLORREF under() const override { return colour_of(control_, Prop::BackColor, COLOR_BTNFACE); }
    void draw(painter::Painter&, int, int) override {}

    void decorate(HDC dc, const RECT& client) override {
        if (!focused_) return;
        RECT cue = client;
        InflateRect(&cue, -1, -1);
        DrawFocusRect(dc, &cue);
    }

    std::optional<LRESULT> own_message(UINT message, WPARAM wparam, LPARAM lparam) override {
        // The cue comes and goes with the focus, kept here: asking the system at each paint
        // is a round trip to Wine's server at each tick of the ball.
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
            focused_ = message == WM_SETFOCUS;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return DrawnView::own_message(message, wparam, lparam);
    }

  private:
    bool focused_ = false;
};

}  // namespace

std::unique_ptr<View> make_picture_box_view(Control& control, ViewHost& host) {
    return std::make_unique<PictureBoxView>(control, host);
}

}  // namespace forms::win32
