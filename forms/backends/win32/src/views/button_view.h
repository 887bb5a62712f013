// What the views over the platform's BUTTON window share (command button, option button, check
// box): a key that acts on its release holds the button down, and a click goes to the runtime.
#pragma once

#include "views/view.h"

namespace forms::win32 {

class ButtonView : public View {
  public:
    using View::View;

    void held_down(bool down) override { SendMessageW(hwnd_, BM_SETSTATE, down ? TRUE : FALSE, 0); }

    void command(WORD code) override {
        if ((code != BN_CLICKED && code != BN_DOUBLECLICKED) || !acting()) return;
        runtime().user_click(control_);
        // The runtime's Value is what shows, whatever the control made of the click.
        if (!host_.ended()) show_values();
    }
};

}  // namespace forms::win32
