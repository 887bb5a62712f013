// What the ATK adapter needs from the program that loads it: the accessible tree, where the
// window is, and a way onto its event loop. The adapter is a module opened at run time only
// when assistive technology listens; it reaches the program through these virtual calls alone,
// so the program exports no symbols to it and does not link the ATK libraries.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "forms/accessible.h"

namespace forms::atk {

// Readiness of a file descriptor, as poll(2) has it.
enum FdEvents : int { Readable = 1, Writable = 2, Failed = 4 };

// The window that shows a message the program stops on (a run-time error's report), as the
// program shows it: its title, and where it and its parts are, in screen pixels.
struct AlertView {
    std::string title;
    accessible::Bounds window, text, button;
};

class Host {
  public:
    virtual ~Host() = default;

    virtual accessible::Tree& tree() = 0;
    virtual std::string application_name() = 0;
    virtual std::string toolkit_name() = 0;
    virtual std::string toolkit_version() = 0;
    // The screen position of the window's client area.
    virtual void window_origin(int& x, int& y) = 0;
    // Moves the keyboard focus to a control, as the user would; false when it cannot take it.
    virtual bool grab_focus(Control& control) = 0;
    // Moves a text box's caret and selection (characters), as the user's keys would.
    virtual bool set_caret(Control& text_box, accessible::Caret caret) = 0;
    // Whether the window has been shown: a report that comes during the load is published
    // alone.
    virtual bool window_shown() = 0;
    // The report's window while it shows; nothing before or after.
    virtual std::optional<AlertView> alert_view() = 0;
    // Its OK button pressed.
    virtual void close_alert() = 0;

    // The event loop: run soon (never inside the caller), call back when a descriptor is
    // ready (events: FdEvents; 0 stops watching it), and call back once after a delay
    // (a negative delay cancels it).
    virtual void defer(std::function<void()> action) = 0;
    virtual void watch(int fd, int events, std::function<void()> ready) = 0;
    virtual void wake_after(double seconds, std::function<void()> wake) = 0;

    // The event log's own window, where the program shows one: its title (empty: none) and the
    // lines it lists, oldest first, published as a list beside the window.
    virtual std::string events_title() { return {}; }
    virtual std::size_t event_count() { return 0; }
    virtual std::string event_line(std::size_t /*index*/) { return {}; }
};

// A key as the X server reported it.
struct KeyEvent {
    bool press = true;
    unsigned keysym = 0;
    unsigned modifiers = 0;  // the X state mask: Shift 1, Lock 2, Control 4, Mod1 8, ...
    unsigned keycode = 0;
    unsigned time = 0;
    std::string text;  // what it types, UTF-8
};

class Adapter {
  public:
    virtual ~Adapter() = default;
    // Each key, before the program sees it: a screen reader may take it for itself (true).
    virtual bool key(const KeyEvent& event) = 0;
    // The events window's lines changed (Host::event_count and event_line).
    virtual void events_changed() {}
};

// The module's one entry point, looked up by name after dlopen(3). Publishes the tree on the
// accessibility bus named by AT_SPI_BUS_ADDRESS; nullptr (with `error` set) when it cannot.
using StartFunction = Adapter* (*)(Host& host, std::string& error);
inline constexpr const char* start_symbol = "forms_atk_start";

}  // namespace forms::atk
