// The display's input method, opened in two steps.
//
// FLTK opens the X input method when it opens the display, in the locale of the moment. For the
// usual UTF-8 locales that makes Xlib read the locale's whole compose table, thousands of lines
// and about half of what a start-up costs, before anything shows. FLTK gets the "C" locale's
// input method, without a compose table, instead; the one of the user's locale, with every
// compose sequence and the user's input method server, takes its place once the window has been
// painted (the backend's work at idle), or sooner when the pointer enters a text box or a text
// box takes the focus, before a key can be typed into it.
#pragma once

#include <X11/Xlib.h>

namespace forms::fltk {

class InputMethod {
  public:
    // Hands FLTK the display, on which it opens the "C" locale's input method without compose
    // sequences; afterwards the program runs in the user's locale, as FLTK's own opening of the
    // display leaves it.
    explicit InputMethod(Display* display);
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

    // Before text is typed into a control of this window: keys are read through the input
    // method of the user's locale from now on. Opened the first time; false when it cannot be,
    // and FLTK's stays.
    bool use_full(::Window window);
    // A window took the focus: FLTK makes a new input context for a window newly focused, from
    // its own input method; once the user's is in use, it takes that one's place again.
    void focused(::Window window);
    // Whether FLTK reads keys through a context of the user's input method now.
    bool full() const;

  private:
    bool install(::Window window);

    XIM method_ = nullptr;  // the user's locale's, once opened
    ::Window window_ = 0;   // the window of the context made from it
    bool failed_ = false;   // it could not be opened: FLTK's serves
};

}  // namespace forms::fltk
