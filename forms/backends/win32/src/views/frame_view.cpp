// Frame: a group box that holds controls; what they tell their parent is the window's to answer.
#include "views/views.h"

namespace forms::win32 {

namespace {

class FrameView final : public View {
  public:
    using View::View;

    // A themed group box shows its container's surface around its line.
    void container_colour_changed() override { InvalidateRect(hwnd_, nullptr, TRUE); }

  protected:
    Look look() const override {
        return {L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, 0, caption_of(control_)};
    }

    std::optional<LRESULT> own_message(UINT message, WPARAM wparam, LPARAM lparam) override {
        switch (message) {
            case WM_ERASEBKGND: {
                RECT client;
                GetClientRect(hwnd_, &client);
                FillRect(reinterpret_cast<HDC>(wparam), &client,
                         host_.brush(colour_of(control_, Prop::BackColor, COLOR_BTNFACE)));
                return 1;
            }
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLOREDIT:
            case WM_COMMAND:
            case WM_HSCROLL:
                return host_.form_message(host_.form(), message, wparam, lparam);
            default:
                return std::nullopt;
        }
    }
};

}  // namespace

std::unique_ptr<View> make_frame_view(Control& control, ViewHost& host) {
    return std::make_unique<FrameView>(control, host);
}

}  // namespace forms::win32
