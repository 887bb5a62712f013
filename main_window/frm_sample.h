// frmSample, the program's one window: its load sequence and the handlers of its five panels.
#pragma once

#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/runtime.h"

namespace sample {

class FrmSample final : public forms::Form {
  public:
    // Start-up.
    void Form_Load();

    // Colour choice.
    void optBlack_Click();
    void optBlue_Click();
    void optGreen_Click();
    void optRed_Click();

    // Bouncing ball.
    void cmdBall_Click();
    void timBall_Timer();

    // Number picker.
    void hsbPick_Change();
    void hsbPick_Scroll();

    // Toy pictures.
    void chkTop_Click();
    void chkTrike_Click();
    void chkWagon_Click();
    void chkDoll_Click();
    void chkBear_Click();
    void chkBall_Click();

    // Beep button.
    void cmdBeep_Click();

    // The ball's state, for inspection.
    forms::Integer ball_top() const { return intBallTop; }
    forms::Integer ball_direction() const { return intBallDirection; }

  private:
    FrmSample& frmSample() const { return default_instance<FrmSample>("frmSample"); }
    void paint_background(forms::Colour colour) const;
    void show_toy(std::string_view check_box, std::string_view image) const;
    void show_pick() const;

    forms::Integer intBallTop = 0;
    forms::Integer intBallDirection = 0;
};

// The text of frmSample's form definition, compiled into the program.
std::string_view frm_sample_definition();

// Each handler of frmSample, bound by its name to its control's event.
std::vector<forms::Binding> frm_sample_bindings();

// What screen readers call frmSample's controls that show no caption, which control sets what
// another shows, what the ball's box and ball say of the ball, and the words announced when a
// demonstration does what it shows.
forms::accessible::Accessibility frm_sample_accessibility();

}  // namespace sample
