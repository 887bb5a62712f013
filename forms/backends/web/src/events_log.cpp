#include "events_log.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstddef>
#include <optional>

#include "forms/event_list.h"

// clang-format off
EM_JS(void, forms_events_ready, (), { formsEvents.ready(); });
EM_JS(void, forms_events_reset, (), { formsEvents.reset(); });
EM_JS(void, forms_events_drop, (double lines), { formsEvents.drop(lines); });
EM_JS(void, forms_events_keep, (double lines), { formsEvents.keep(lines); });
EM_JS(void, forms_events_line, (double at, const char* text), {
    formsEvents.line(at, UTF8ToString(text));
});
EM_JS(void, forms_events_followed, (int paused), { formsEvents.followed(!!paused); });
// clang-format on

namespace forms::web {

namespace {

// The list follows the log soon after a quiet spell (a click shows at once), and then this often
// at most: the page is not laid out again for each of the ball's ticks.
constexpr double kSoon = 40;
constexpr double kAtMostEvery = 500;

class PageEvents final : public EventObserver {
  public:
    // Folded at first, as on the desktop: a line a second for the ball.
    PageEvents() { list_.set_timer_events(false); }
    ~PageEvents() override {
        if (due_) emscripten_clear_timeout(timeout_);
    }
    PageEvents(const PageEvents&) = delete;
    PageEvents& operator=(const PageEvents&) = delete;

    void logged(const LogEntry& entry) override {
        list_.logged(entry);
        if (due_) return;
        due_ = true;
        const double now = emscripten_get_now();
        timeout_ = emscripten_set_timeout(sync, std::max(kSoon, last_ + kAtMostEvery - now), this);
    }

    EventList& list() { return list_; }

    // The page's list takes the changes: lines gone from the top, then new or replaced ones from
    // some line on, each replaced in place.
    void follow() {
        const EventList::Changes changes = list_.take_changes();
        if (!changes.any) return;
        const auto& lines = list_.lines();
        if (changes.reset) forms_events_reset();
        if (changes.dropped > 0) forms_events_drop(static_cast<double>(changes.dropped));
        forms_events_keep(static_cast<double>(lines.size()));
        for (std::size_t at = changes.from; at < lines.size(); ++at) {
            forms_events_line(static_cast<double>(at), lines[at].c_str());
        }
        forms_events_followed(list_.paused() ? 1 : 0);
    }

  private:
    static void sync(void* self) {
        auto* events = static_cast<PageEvents*>(self);
        events->due_ = false;
        events->last_ = emscripten_get_now();
        events->follow();
    }

    EventList list_;
    bool due_ = false;
    long timeout_ = 0;
    double last_ = -kAtMostEvery;
};

Runtime* runtime = nullptr;
std::optional<PageEvents> shown;  // while the page shows the log

}  // namespace

void events_ready(Runtime& r) {
    runtime = &r;
    forms_events_ready();
}

}  // namespace forms::web

using forms::web::runtime;
using forms::web::shown;

extern "C" {

// The learner showed the log (1) or hid it (0). Shown, it lists what happens from now on; hidden,
// it is detached and forgotten.
EMSCRIPTEN_KEEPALIVE void forms_events_show(int on) {
    if (runtime == nullptr || (on != 0) == shown.has_value()) return;
    if (on != 0) {
        shown.emplace();
        runtime->add_observer(*shown);
        shown->follow();
    } else {
        runtime->remove_observer(*shown);
        shown.reset();
    }
}

EMSCRIPTEN_KEEPALIVE void forms_events_pause(int on) {
    if (!shown) return;
    shown->list().set_paused(on != 0);
    shown->follow();
}

EMSCRIPTEN_KEEPALIVE void forms_events_clear() {
    if (!shown) return;
    shown->list().clear();
    shown->follow();
}

// 1: each timer tick a line of its own; 0: each second's ticks folded into one.
EMSCRIPTEN_KEEPALIVE void forms_events_timer_events(int on) {
    if (!shown) return;
    shown->list().set_timer_events(on != 0);
    shown->follow();
}

}  // extern "C"
