// The event log in a window of its own, beside the program's first window: the list, newest
// at the bottom, with Pause, Clear and "Timer events". An ordinary window: closing it leaves
// the program running.
#pragma once

#include <FL/Fl_Window.H>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "forms/event_list.h"

class Fl_Browser;
class Fl_Light_Button;
class Fl_Check_Button;
class Fl_Button;

namespace forms::fltk {

class EventsWindow final : public EventObserver {
  public:
    EventsWindow(const char* window_class, Fl_Font font, Fl_Fontsize size);
    ~EventsWindow() override;
    EventsWindow(const EventsWindow&) = delete;
    EventsWindow& operator=(const EventsWindow&) = delete;

    void logged(const LogEntry& entry) override;
    // Opens titled after the program's window ("<title>: Events"), at the screen's right edge
    // until place_beside() moves it.
    void show(const Fl_Window& main);
    // Moves it to the right of the program's window, once the window manager has placed that.
    void place_beside(const Fl_Window& main);
    const EventList& list() const { return list_; }
    const std::string& title() const { return title_; }
    // Called each time the list shows new lines (screen readers follow it).
    void on_change(std::function<void()> changed) { changed_ = std::move(changed); }

  private:
    static void sync(void* self);
    void follow();

    EventList list_;
    std::unique_ptr<Fl_Window> window_;
    Fl_Browser* browser_ = nullptr;
    Fl_Light_Button* pause_ = nullptr;
    Fl_Button* clear_ = nullptr;
    Fl_Check_Button* timer_events_ = nullptr;
    std::string title_;
    std::function<void()> changed_;
    bool sync_due_ = false;
    std::chrono::steady_clock::time_point last_sync_{};
};

}  // namespace forms::fltk
