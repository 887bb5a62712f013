// The runtime without a display: a virtual clock drives the timers, scripted actions stand for
// the user, beeps are counted and every property can be read. Tests run programs on it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "forms/runtime.h"

namespace forms::headless {

class Backend final : public forms::Backend {
  public:
    explicit Backend(double twips_per_pixel = 15) : twips_per_pixel_(twips_per_pixel) {}

    double twips_per_pixel() const override { return twips_per_pixel_; }
    void window_created(Window&) override {}
    void show(Window& window) override { shown_.push_back(&window); }
    void property_changed(Control& control, Prop prop) override;
    void start_timer(Control& timer, long interval) override;
    void stop_timer(Control& timer) override;
    void beep() override { ++beeps_; }
    void held_down(Control& control, bool down) override { held_ = down ? &control : nullptr; }
    void report(const Report& report) override { reports_.push_back(report); }
    int run_event_loop() override { return exit_status_; }
    void end(int status) override;

    // Moves the virtual clock on, raising every tick that falls due on the way, in time order.
    void advance(Runtime& runtime, long long milliseconds);
    long long now() const { return now_; }
    long long milliseconds() const override { return now_; }

    int beeps() const { return beeps_; }
    bool shown(const Window& window) const;
    bool ended() const { return ended_; }
    const std::vector<Report>& reports() const { return reports_; }
    // How many times the backend was told that a control's look changed.
    int changes(const Control& control) const;
    // The control shown held down by a key, or nullptr.
    const Control* held() const { return held_; }

  private:
    double twips_per_pixel_;
    long long now_ = 0;
    struct Count {
        long long due;  // the next tick
        long interval;
    };
    std::map<Control*, Count, std::less<>> due_;  // each running timer
    std::vector<Window*> shown_;
    std::map<const Control*, int> changes_;
    std::vector<Report> reports_;
    int beeps_ = 0;
    const Control* held_ = nullptr;
    bool ended_ = false;
    int exit_status_ = 0;
};

struct Options {
    double twips_per_pixel = 15;
};

// One run of a program, driven step by step.
class Session {
  public:
    explicit Session(ProjectDescription description, Options options = {});

    // Start-up up to the shown window; false when the program ended during it.
    bool start() { return runtime_.start(); }

    Runtime& runtime() { return runtime_; }
    Backend& backend() { return backend_; }
    Window& window();
    Control& control(std::string_view name);

    void click(std::string_view name) { runtime_.user_click(control(name)); }
    void scroll(std::string_view name, ScrollAction action) {
        runtime_.user_scroll(control(name), action);
    }
    void drag(std::string_view name, Integer value) { runtime_.user_drag(control(name), value); }
    void release(std::string_view name) { runtime_.user_release(control(name)); }
    void type(std::string_view name, std::string text) {
        runtime_.user_type(control(name), std::move(text));
    }
    // The keyboard: a key pressed on the focused control, and let go; true when answered.
    bool key_down(Key key, bool shift = false, bool repeat = false) {
        return runtime_.user_key(window(), key, shift, repeat);
    }
    bool key_up(Key key) { return runtime_.user_key_up(window(), key); }
    // Pressed and let go at once: true when either was answered.
    bool key(Key key, bool shift = false) {
        const bool down = key_down(key, shift);
        return key_up(key) || down;
    }
    // The window lost the keyboard to another one.
    void blur() { runtime_.user_blur(window()); }
    void wheel(std::string_view name, int notches) { runtime_.user_wheel(control(name), notches); }
    // A click that gives a control the focus without acting on it.
    void focus(std::string_view name) { runtime_.user_focus(control(name)); }
    Control* focused() { return window().focused(); }
    // An event as if the control had raised it, with no change of its state.
    void fire(std::string_view name, Event event) { runtime_.raise(control(name), event); }
    void advance(long long milliseconds) { backend_.advance(runtime_, milliseconds); }
    void close() { runtime_.user_close(window()); }

    int beeps() const { return backend_.beeps(); }
    bool shown() { return runtime_.startup_window() && backend_.shown(window()); }

  private:
    Backend backend_;
    Runtime runtime_;
};

}  // namespace forms::headless
