// CheckBox: a three-state check box without the automatic style: the runtime's rules decide
// Value (unchecked, checked, grayed).
#include "views/views.h"

namespace forms::win32 {

namespace {

class CheckBoxView final : public View {
  public:
    using View::View;

    void held_down(bool down) override { SendMessageW(hwnd_, BM_SETSTATE, down ? TRUE : FALSE, 0); }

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

    void command(WORD code) override {
        if ((code != BN_CLICKED && code != BN_DOUBLECLICKED) || !acting()) return;
        runtime().user_click(control_);
        if (!host_.ended()) show_values();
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
