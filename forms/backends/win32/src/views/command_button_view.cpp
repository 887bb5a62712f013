// CommandButton: a push button; the runtime decides what a press does.
#include "views/views.h"

namespace forms::win32 {

namespace {

class CommandButtonView final : public View {
  public:
    using View::View;

    void held_down(bool down) override { SendMessageW(hwnd_, BM_SETSTATE, down ? TRUE : FALSE, 0); }

    void command(WORD code) override {
        if ((code == BN_CLICKED || code == BN_DOUBLECLICKED) && acting()) {
            runtime().user_click(control_);
        }
    }

  protected:
    Look look() const override {
        return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, caption_of(control_)};
    }
};

}  // namespace

std::unique_ptr<View> make_command_button_view(Control& control, ViewHost& host) {
    return std::make_unique<CommandButtonView>(control, host);
}

}  // namespace forms::win32
