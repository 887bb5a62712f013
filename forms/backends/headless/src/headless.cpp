/*
 * Stands in for a screen by keeping records: how often each control's properties changed, which
 * timers are due, and whether the program has ended. Time is a number that advance() moves,
 * ticking through the runtime each timer that falls due on the way. Session ties a runtime to such
 * a backend and finds controls by name in the startup window, throwing when there is none.
 */
#include "forms/headless/headless.h"

#include <algorithm>
#include <stdexcept>

namespace forms::headless {

void Backend::property_changed(Control& control, Prop) { ++changes_[&control]; }

int Backend::changes(const Control& control) const {
    const auto found = changes_.find(&control);
    return found == changes_.end() ? 0 : found->second;
}

void Backend::start_timer(Control& timer, long interval) {
    // A zero interval would leave the timer due at the same moment for ever, and advance() would
    // never get past it.
    if (interval <= 0) throw std::invalid_argument("a timer's interval must be positive");
    due_[&timer] = {now_ + interval, interval};
}

void Backend::stop_timer(Control& timer) { due_.erase(&timer); }

void Backend::end(int status) {
    ended_ = true;
    exit_status_ = status;
    due_.clear();
}

void Backend::advance(Runtime& runtime, long long milliseconds) {
    const long long until = now_ + milliseconds;
    // The earliest timer is looked up afresh each round, since a tick may start or stop timers,
    // and end() empties due_. With an interval of 100, advancing 250 from 0 ticks at 100 and 200
    // and leaves the clock at 250.
    while (!due_.empty()) {
        const auto next = std::min_element(
            due_.begin(), due_.end(),
            [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        if (next->second.due > until) break;
        Control& timer = *next->first;
        now_ = next->second.due;
        // The next tick is counted from when this one fell due, so ticks never drift.
        next->second.due += next->second.interval;
        // Comes last in the round: the tick may erase this timer's entry, after which `next` is no
        // longer valid.
        runtime.timer_tick(timer);
    }
    now_ = until;
}

bool Backend::shown(const Window& window) const {
    return std::find(shown_.begin(), shown_.end(), &window) != shown_.end();
}

Session::Session(ProjectDescription description, Options options)
    : backend_(options.twips_per_pixel), runtime_(std::move(description), backend_) {}

Window& Session::window() {
    Window* window = runtime_.startup_window();
    if (!window) throw std::logic_error("the program has no window yet");
    return *window;
}

Control& Session::control(std::string_view name) {
    Control* found = window().find(name);
    if (!found) throw std::logic_error("no control named " + std::string(name));
    return *found;
}

}  // namespace forms::headless
