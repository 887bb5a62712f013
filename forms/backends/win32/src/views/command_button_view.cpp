// CommandButton: a push button; the runtime decides what a press does.
#include "views/button_view.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

class CommandButtonView final : public ButtonView {
  public:
    using ButtonView::ButtonView;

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
