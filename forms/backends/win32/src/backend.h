// The forms runtime's backend on Win32: a top-level window of our own class, its message loop
// and timers, and the seam to the runtime; each control's window is its view's (views/).
#pragma once

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "accessibility.h"
#include "fonts.h"
#include "forms/runtime.h"
#include "forms/win32/gdiplus_painter.h"
#include "views/view.h"

namespace forms::win32 {

class EventsWindow;

class Win32Backend final : public Backend, private ViewHost {
  public:
    explicit Win32Backend(std::string title);
    ~Win32Backend() override;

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

    // The event log's window, shown with the program's window, beside it.
    void open_beside(EventsWindow& events) { events_ = &events; }

    // The window procedure's way back in, and what a frame passes on.
    LRESULT form_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    // The views' host.
    HFONT font(const Font& font) override;
    HBRUSH brush(COLORREF colour) override;
    HWND form() const override { return form_; }
    View* view_of(const Control& control) const override;
    std::optional<LRESULT> accessible_object(const Control& control, HWND hwnd, WPARAM wparam,
                                             LPARAM lparam) override;
    const std::string& program() const override { return title_; }
    bool ended() const override { return ended_; }

    View* view_at(HWND hwnd) const;
    // Places the window's client area from its stored place and size at the window's DPI.
    void place_form();
    void cascade();
    void update_form(Prop prop);
    // What shows `container`'s colour is painted again.
    void container_colour_changed(const Control& container);
    void set_icons();
    void kill_timer(const Control& timer);
    // A container's windows in the order a reader meets its controls (screen_order), so that
    // what the system lists of it, and MSAA's children, follow the accessible tree's order.
    void order_windows(const Control& container);
    void order_all_windows();
    // The runtime's focused control takes the keyboard; false when there is none to take it.
    bool give_focus_back();
    // The key, pressed or let go, is the runtime's to answer; true when it did.
    bool keyboard(const MSG& message);
    bool wheel(const MSG& message);
    Runtime& runtime() const { return window_->runtime(); }

    std::string title_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    GdiplusSession gdiplus_;
    UINT dpi_ = 96;
    Window* window_ = nullptr;
    HWND form_ = nullptr;
    std::unordered_map<const Control*, std::unique_ptr<View>> views_;
    std::unordered_map<HWND, View*> by_window_;
    std::map<COLORREF, HBRUSH> brushes_;
    std::unique_ptr<FontCache> fonts_;
    EventsWindow* events_ = nullptr;
    std::map<const Control*, std::vector<Control*>> window_orders_;  // as last put
    // The window's tree for screen readers; gone with the window, before the runtime's.
    std::unique_ptr<Accessibility> accessibility_;
    std::map<Control*, long> pending_timers_;  // started before the window existed
    // The running timers by their system identifiers, one per start, and the other way.
    std::unordered_map<UINT_PTR, Control*> timers_;
    std::unordered_map<const Control*, UINT_PTR> timer_ids_;
    UINT_PTR next_timer_id_ = 1;
    int wheel_delta_ = 0;
    int status_ = 0;
    bool ended_ = false;
};

}  // namespace forms::win32
