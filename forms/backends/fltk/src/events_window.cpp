#include "events_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <chrono>

namespace forms::fltk {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 420;
constexpr int kGap = 8;       // around the controls, and between the two windows
constexpr int kButtons = 26;  // the row of buttons
// The list follows the log soon after a quiet spell (a click shows at once), and then this
// often at most: live to a reader, and the list is not redrawn for each of the ball's ticks,
// which costs more than the ball itself.
constexpr auto kSoon = std::chrono::milliseconds(40);
constexpr auto kAtMostEvery = std::chrono::milliseconds(500);
}  // namespace

EventsWindow::EventsWindow(const char* window_class, Fl_Font font, Fl_Fontsize size) {
    Fl_Group::current(nullptr);
    window_ = std::make_unique<Fl_Window>(kWidth, kHeight);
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
    // Folded at first: a line a second for the ball, each tick a click away.
    timer_events_->value(0);
    list_.set_timer_events(false);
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
    if (sync_due_) return;
    sync_due_ = true;
    const auto now = std::chrono::steady_clock::now();
    const auto at = std::max(now + kSoon, last_sync_ + kAtMostEvery);
    Fl::add_timeout(std::chrono::duration<double>(at - now).count(), sync, this);
}

void EventsWindow::sync(void* self) {
    auto* events = static_cast<EventsWindow*>(self);
    events->sync_due_ = false;
    events->last_sync_ = std::chrono::steady_clock::now();
    events->follow();
}

// The browser takes the list's changes: lines gone from the top, and new or replaced ones
// from some line on. A replaced line is set in place, so that the browser redraws it alone.
void EventsWindow::follow() {
    const EventList::Changes changes = list_.take_changes();
    if (!changes.any) return;
    const auto& lines = list_.lines();
    if (changes.reset) browser_->clear();
    for (std::size_t i = 0; i < changes.dropped && browser_->size() > 0; ++i) browser_->remove(1);
    while (static_cast<std::size_t>(browser_->size()) > lines.size()) {
        browser_->remove(browser_->size());
    }
    std::size_t at = changes.from;
    for (; at < static_cast<std::size_t>(browser_->size()); ++at) {
        browser_->text(static_cast<int>(at) + 1, lines[at].c_str());
    }
    for (; at < lines.size(); ++at) browser_->add(lines[at].c_str());
    if (!list_.paused() && browser_->size() > 0) browser_->bottomline(browser_->size());
    if (changed_) changed_();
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
