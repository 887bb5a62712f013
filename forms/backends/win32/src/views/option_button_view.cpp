// OptionButton: a radio button without the automatic style: the runtime's rules decide Value
// (one selected per container).
#include "views/button_view.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

class OptionButtonView final : public ButtonView {
  public:
    using ButtonView::ButtonView;

    void update(Prop prop) override {
        if (prop == Prop::Value) return show_values();
        View::update(prop);
    }

    void show_values() override {
        SendMessageW(hwnd_, BM_SETCHECK,
                     control_.boolean(Prop::Value) ? BST_CHECKED : BST_UNCHECKED, 0);
    }

  protected:
    Look look() const override {
        return {L"BUTTON", BS_RADIOBUTTON | WS_TABSTOP, 0, caption_of(control_)};
    }
};

}  // namespace

std::unique_ptr<View> make_option_button_view(Control& control, ViewHost& host) {
    return std::make_unique<OptionButtonView>(control, host);
}

}  // namespace forms::win32
