#include "events_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Window.H>

#include <algorithm>

namespace forms::fltk {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 420;
constexpr int kGap = 8;       // around the controls, and between the two windows
constexpr int kButtons = 26;  // the row of buttons
// Lines come in bursts (a drag, a tick's calls): the list follows them this often at most.
constexpr double kSyncSeconds = 0.05;
}  // namespace

EventsWindow::EventsWindow(const char* window_class, Fl_Font font, Fl_Fontsize size) {
    Fl_Group::current(nullptr);
    window_ = std::make_unique<Fl_Double_Window>(kWidth, kHeight);
    window_->xclass(window_class);
    const int row = kHeight - kGap - kButtons;
    browser_ = new Fl_Browser(kGap, kGap, kWidth - 2 * kGap, row - 2 * kGap);
    browser_->type(FL_HOLD_BROWSER);
    browser_->format_char(0);  // a line is text, never formatting
    browser_->textfont(font);
    browser_->textsize(size);
    pause_ = new Fl_Light_Button(kGap, row, 80, kButtons, "Pause");
    pause_->callback(
        [](Fl_Widget* button, void* self) {
            auto* events = static_cast<EventsWindow*>(self);
            events->list_.set_paused(static_cast<Fl_Light_Button*>(button)->value() != 0);
            events->follow();
        },
        this);
    clear_ = new Fl_Button(kGap + 88, row, 80, kButtons, "Clear");
    clear_->callback(
        [](Fl_Widget*, void* self) {
            auto* events = static_cast<EventsWindow*>(self);
            events->list_.clear();
            events->follow();
        },
        this);
    timer_events_ = new Fl_Check_Button(kGap + 176, row, 140, kButtons, "Timer events");
    timer_events_->value(1);
    timer_events_->callback(
        [](Fl_Widget* button, void* self) {
            auto* events = static_cast<EventsWindow*>(self);
            events->list_.set_timer_events(static_cast<Fl_Check_Button*>(button)->value() != 0);
            events->follow();
        },
        this);
    window_->resizable(browser_);
    window_->end();
}

EventsWindow::~EventsWindow() { Fl::remove_timeout(sync, this); }

void EventsWindow::logged(const LogEntry& entry) {
    list_.logged(entry);
    if (!sync_due_) {
        sync_due_ = true;
        Fl::add_timeout(kSyncSeconds, sync, this);
    }
}

void EventsWindow::sync(void* self) {
    auto* events = static_cast<EventsWindow*>(self);
    events->sync_due_ = false;
    events->follow();
}

// The browser takes the list's changes: lines gone from the top, and new or replaced ones
// from some line on.
void EventsWindow::follow() {
    const EventList::Changes changes = list_.take_changes();
    if (!changes.any) return;
    const auto& lines = list_.lines();
    if (changes.reset) browser_->clear();
    for (std::size_t i = 0; i < changes.dropped && browser_->size() > 0; ++i) browser_->remove(1);
    while (static_cast<std::size_t>(browser_->size()) > changes.from) {
        browser_->remove(browser_->size());
    }
    for (std::size_t at = changes.from; at < lines.size(); ++at) browser_->add(lines[at].c_str());
    if (!list_.paused() && browser_->size() > 0) browser_->bottomline(browser_->size());
}

void EventsWindow::show(const Fl_Window& main) {
    if (window_->shown()) return;
    title_ = std::string(main.label() ? main.label() : "") + ": Events";
    window_->label(title_.c_str());
    window_->position(std::max(0, Fl::w() - kWidth - kGap), kGap);
    window_->show();
    follow();
}

void EventsWindow::place_beside(const Fl_Window& main) {
    // To its right, or else its left, with room for the window manager's borders; on a screen
    // too narrow for both it stays at the right edge, behind the program's window.
    const int right = main.x() + main.w() + 2 * kGap;
    const int left = main.x() - 2 * kGap - window_->w();
    if (right + window_->w() <= Fl::w()) {
        window_->position(right, main.y());
    } else if (left >= 0) {
        window_->position(left, main.y());
    }
}

}  // namespace forms::fltk
