// Timer: no place on the screen; raises Timer every Interval milliseconds while Enabled, and
// never with Interval 0. What a write does to the count is decided here, the same on every
// backend: Enabled True on a running timer keeps its rhythm (the program only says again that it
// runs); a start, or any write of Interval to a running timer, counts a whole interval from the
// write; Enabled False or Interval 0 stops it.
#include "forms/control.h"
#include "kinds.h"

namespace forms::kinds {
namespace {

class Timer final : public ControlKind {
  public:
    Timer()
        : ControlKind({
              .kind = Kind::Timer,
              .name = "Timer",
              .properties = {boolean(Prop::Enabled, True),
                             {Prop::Interval, Type::Long, Long{0}, 0, 65535}},
              .events = {Event::Timer},
          }) {}

    void created(KindContext& context, Control& timer) const override {
        if (runs(timer)) context.start_timer(timer, interval(timer));
    }

    void changed(KindContext& context, Control& timer, Prop prop) const override {
        if (prop != Prop::Enabled && prop != Prop::Interval) return;
        if (!runs(timer)) {
            context.stop_timer(timer);
        } else if (prop == Prop::Interval || !context.timer_running(timer)) {
            context.start_timer(timer, interval(timer));
        }
    }

    void input(KindContext& context, Control& timer, const Input& input) const override {
        // A tick the backend had already queued when the timer stopped is dropped.
        if (input.what != Input::What::Tick || !runs(timer)) return;
        context.raise(timer, Event::Timer);
    }

  private:
    static Long interval(const Control& timer) {
        return std::get<Long>(timer.value(Prop::Interval));
    }
    static bool runs(const Control& timer) {
        return timer.boolean(Prop::Enabled) && interval(timer) > 0;
    }
};

}  // namespace

const ControlKind& timer() {
    static const Timer kind;
    return kind;
}

}  // namespace forms::kinds
