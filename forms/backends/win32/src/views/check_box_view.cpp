// CheckBox: a three-state check box without the automatic style: the runtime's rules decide
// Value (unchecked, checked, grayed).
#include "views/button_view.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

class CheckBoxView final : public ButtonView {
  public:
    using ButtonView::ButtonView;

    void update(Prop prop) override {
        if (prop == Prop::Value) return show_values();
        View::update(prop);
    }

    void show_values() override {
        const Integer value = control_.integer(Prop::Value);
        SendMessageW(hwnd_, BM_SETCHECK,
                     value == 1   ? BST_CHECKED
                     : value == 2 ? BST_INDETERMINATE
                                  : BST_UNCHECKED,
                     0);
    }

  protected:
    Look look() const override {
        return {L"BUTTON", BS_3STATE | WS_TABSTOP, 0, caption_of(control_)};
    }
};

}  // namespace

std::unique_ptr<View> make_check_box_view(Control& control, ViewHost& host) {
    return std::make_unique<CheckBoxView>(control, host);
}

}  // namespace forms::win32
