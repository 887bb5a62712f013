// Timer: no place on the screen; raises Timer every Interval milliseconds while Enabled, and
// never with Interval 0.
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

    void changed(KindContext& context, Control& timer, Prop prop) const override {
        if (prop == Prop::Enabled || prop == Prop::Interval) context.timer_changed(timer);
    }

    void input(KindContext& context, Control& timer, const Input& input) const override {
        if (input.what != Input::What::Tick) return;
        if (!timer.boolean(Prop::Enabled) || std::get<Long>(timer.value(Prop::Interval)) == 0) {
            return;
        }
        context.raise(timer, Event::Timer);
    }
};

}  // namespace

const ControlKind& timer() {
    static const Timer kind;
    return kind;
}

}  // namespace forms::kinds
