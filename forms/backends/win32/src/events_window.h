// The event log in a window of its own, beside the program's first window: a list box of the
// log's lines, newest at the bottom, with Pause, Clear and "Timer events". An ordinary window:
// closing it leaves the program running.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>

#include "fonts.h"
#include "forms/event_list.h"

namespace forms::win32 {

class EventsWindow final : public EventObserver {
  public:
    EventsWindow();
    ~EventsWindow() override;
    EventsWindow(const EventsWindow&) = delete;
    EventsWindow& operator=(const EventsWindow&) = delete;

    void logged(const LogEntry& entry) override;
    // Opens titled after the program's window ("<caption>: Events"), to its right, else its
    // left, else at the right edge of the screen; without taking the keyboard from it.
    void show(HWND main);
    // Tab, Shift+Tab and the buttons' keys in this window; true when the message was taken.
    bool dialog_message(MSG& message);

    // The window procedure's way back in.
    LRESULT message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    void follow();
    void lay_out();
    void set_fonts();
    // The list box scrolls sideways as far as its widest line.
    void widen_to(const std::wstring& line);

    EventList list_;
    HWND window_ = nullptr;
    HWND list_box_ = nullptr;
    HWND pause_ = nullptr;
    HWND clear_ = nullptr;
    HWND timer_events_ = nullptr;
    HWND focused_ = nullptr;  // the control that has the keyboard when the window comes back
    UINT dpi_ = 96;
    std::unique_ptr<FontCache> fonts_;
    HFONT list_font_ = nullptr;
    int extent_ = 0;  // of the widest line listed, in pixels
    bool sync_due_ = false;
    std::chrono::steady_clock::time_point last_sync_{};
};

}  // namespace forms::win32
