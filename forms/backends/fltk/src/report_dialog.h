// The window that shows a run-time error's report: the message, and an OK button that has the
// focus; Enter, Escape and the window's close box close it. Our own window rather than
// FLTK's message box, so that a screen reader is told of its text and its button
// (accessibility.h publishes it) and hears its keys.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>

#include <string>

#include "forms/accessible.h"

namespace forms::fltk {

class ReportDialog final : public Fl_Double_Window {
  public:
    ReportDialog(const std::string& title, const std::string& message);

    // Shows it under the pointer, with its button there, and returns once it is closed.
    void run();
    void close();

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    // Where its parts are, in screen pixels.
    accessible::Bounds window_bounds() const;
    accessible::Bounds text_bounds() const;
    accessible::Bounds button_bounds() const;

  private:
    accessible::Bounds on_screen(const Fl_Widget& widget) const;

    std::string title_, message_;
    Fl_Box icon_;
    Fl_Box text_;
    Fl_Return_Button ok_;
};

}  // namespace forms::fltk
