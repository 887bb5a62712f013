// The forms runtime's backend on FLTK 1.3: real X11 windows, with Cairo for the shapes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/backend.h"
#include "forms/event_log.h"

namespace forms::fltk {

// A setting that a program reads under a name of its own and hands to the runtime: the name,
// for messages, and its text as the environment gave it.
struct NamedSetting {
    std::string name;
    std::string text;
};

class FltkBackend final : public Backend {
  public:
    // Opens the display; throws std::runtime_error when there is none, or when the time it may
    // take to answer is not a number of seconds. The windows carry the program's name as their
    // X window class. `display_timeout`: that time as the program's own setting gives it; none:
    // FORMS_DISPLAY_TIMEOUT's, else 10 seconds.
    explicit FltkBackend(std::string window_class,
                         const std::optional<NamedSetting>& display_timeout = {});
    ~FltkBackend() override;
    FltkBackend(const FltkBackend&) = delete;
    FltkBackend& operator=(const FltkBackend&) = delete;

    // The program's icon file (ICO); the windows show its 32 x 32 and 16 x 16 images.
    void set_icon(std::span<const std::uint8_t> icon_file);

    // What fontconfig gave for each face and size the windows use, one line each: FLTK's name
    // of the face, the size in pixels, the file and the properties that decide its pixels.
    std::vector<std::string> fonts_in_use() const;

    // The event log's own window, made on the first call; it opens beside the first window
    // shown. The backend owns it; the runtime must stop hearing it before the backend ends.
    EventObserver& events_window();

    double twips_per_pixel() const override;
    void window_created(Window& window) override;
    void show(Window& window) override;
    void property_changed(Control& control, Prop prop) override;
    void start_timer(Control& timer, long interval) override;
    void stop_timer(Control& timer) override;
    void focus_changed(Control& control) override;
    void held_down(Control& control, bool down) override;
    void beep() override;
    long long milliseconds() const override;
    void report(const Report& report) override;
    int run_event_loop() override;
    void end(int status) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace forms::fltk
