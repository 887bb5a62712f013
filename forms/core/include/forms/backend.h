// What the runtime needs from a place to show windows: a real display or the headless one.
#pragma once

#include <string>

#include "forms/control.h"

namespace forms {

struct Report {
    std::string title;    // the program's name
    std::string message;  // what went wrong, and in which handler
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Twips in one pixel of the display; 15 at 96 dots per inch.
    virtual double twips_per_pixel() const = 0;
    // A window and its controls now exist in the runtime, still hidden.
    virtual void window_created(Window& window) = 0;
    virtual void show(Window& window) = 0;
    // Program code changed a stored value; the backend updates what the user sees.
    virtual void property_changed(Control& control, Prop prop) = 0;
    // The timer's ticks (Runtime::timer_tick) from now on every `interval` milliseconds (> 0),
    // the first one interval from now; replaces any count it had. Each tick falls due one
    // interval after the last one fell due, so the ticks do not drift. The runtime decides when
    // (the Timer kind's rules); the backend only keeps the clock.
    virtual void start_timer(Control& timer, long interval) = 0;
    // No more ticks of the timer until it is started again; nothing when it is not running.
    virtual void stop_timer(Control& timer) = 0;
    // The runtime moved the keyboard focus to a control.
    virtual void focus_changed(Control& /*control*/) {}
    // A key that acts on its release holds the control down (`down`), or no longer does: shown
    // as a pressed button.
    virtual void held_down(Control& /*control*/, bool /*down*/) {}
    virtual void beep() = 0;
    // The runtime's clock for its event log: milliseconds since the backend began (a headless
    // backend's virtual clock).
    virtual long long milliseconds() const { return 0; }
    // An error that ends the program, told to the user; returns once the user has seen it.
    virtual void report(const Report& report) = 0;
    // Runs the event loop until end() is called or the last window closes.
    virtual int run_event_loop() = 0;
    // Ends the event loop with this exit status; destroys the windows.
    virtual void end(int status) = 0;
};

}  // namespace forms
