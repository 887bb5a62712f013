// HScrollBar: a value between Min and Max (either may be the larger). The arrows move it by
// SmallChange, a click beside the thumb by LargeChange, each raising Change; dragging the thumb
// raises Scroll at every move and Change when let go elsewhere than it started; a value set at
// once (assistive technology does so) raises Change alone. With the focus, the arrows move it by
// SmallChange, Page Up and Page Down by LargeChange, Home and End to Min and Max; each notch of
// the mouse wheel by SmallChange; each move raises Change. A program write
// that changes Value raises Change before it returns.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "forms/control.h"
#include "forms/definition.h"
#include "kinds.h"

namespace forms::kinds {
namespace {

// The bar's range as low..high, and the sign that moves its value towards Max.
struct Range {
    int low, high, towards_max;
    bool holds(int value) const { return value >= low && value <= high; }
};

Range range(int min, int max) {
    return {std::min(min, max), std::max(min, max), max >= min ? 1 : -1};
}
Range range_of(const Control& bar) { return range(bar.integer(Prop::Min), bar.integer(Prop::Max)); }

class ScrollBar final : public ControlKind {
  public:
    ScrollBar()
        : ControlKind({
              .kind = Kind::HScrollBar,
              .name = "HScrollBar",
              .properties = on_screen({
                  tab_index(),
                  integer(Prop::Min, 0, -32768, 32767),
                  integer(Prop::Max, 32767, -32768, 32767),
                  integer(Prop::SmallChange, 1, 1, 32767),
                  integer(Prop::LargeChange, 1, 1, 32767),
                  integer(Prop::Value, 0, -32768, 32767),
              }),
              .events = {Event::Change, Event::Scroll},
              .focus = Focus::Tab,
              .role = accessible::Role::ScrollBar,
          }) {}

    std::optional<std::string> check(const ControlDefinition& bar) const override {
        const auto given = [&](Prop prop) {
            return std::get<Integer>(bar.value_or(*property(prop)));
        };
        const int value = given(Prop::Value);
        if (kinds::range(given(Prop::Min), given(Prop::Max)).holds(value)) return {};
        return "Value " + std::to_string(value) + " lies outside Min..Max";
    }

    std::optional<std::string> refuse(const Control& bar, Prop prop,
                                      const Value& value) const override {
        if (prop != Prop::Value) return {};
        const Range r = range_of(bar);
        if (r.holds(std::get<Integer>(value))) return {};
        return "invalid property value " + describe(value) + ", outside " + std::to_string(r.low) +
               ".." + std::to_string(r.high);
    }

    std::optional<Event> raised_by_write(const Control& bar, Prop prop,
                                         const Value& previous) const override {
        if (prop == Prop::Value && bar.value(Prop::Value) != previous) return Event::Change;
        return {};
    }

    void input(KindContext& context, Control& bar, const Input& input) const override {
        switch (input.what) {
            case Input::What::Scroll:
                scroll(context, bar, input.scroll);
                break;
            case Input::What::Drag:
                drag(context, bar, input.position);
                break;
            case Input::What::Release:
                release(context, bar);
                break;
            case Input::What::Set:
                set(context, bar, input.position);
                break;
            default:
                break;
        }
    }

    void states(const Control&, accessible::States& s) const override {
        s.set(accessible::State::Horizontal);
    }

    std::optional<accessible::Range> range(const Control& bar) const override {
        const Range r = range_of(bar);
        return accessible::Range{static_cast<double>(bar.integer(Prop::Value)),
                                 static_cast<double>(r.low), static_cast<double>(r.high),
                                 static_cast<double>(bar.integer(Prop::SmallChange))};
    }

    void accessible_changes(const Control&, Prop prop, const Value&,
                            std::vector<accessible::Change>& out) const override {
        if (prop == Prop::Value || prop == Prop::Min || prop == Prop::Max ||
            prop == Prop::SmallChange) {
            out.push_back({accessible::Change::What::Value});
        }
    }

    bool key(KindContext& context, Control& bar, Key key) const override {
        switch (key) {
            case Key::Left:
            case Key::Up:
                scroll(context, bar, ScrollAction::LineLeft);
                return true;
            case Key::Right:
            case Key::Down:
                scroll(context, bar, ScrollAction::LineRight);
                return true;
            case Key::PageUp:
                scroll(context, bar, ScrollAction::PageLeft);
                return true;
            case Key::PageDown:
                scroll(context, bar, ScrollAction::PageRight);
                return true;
            case Key::Home:
                set(context, bar, bar.integer(Prop::Min));
                return true;
            case Key::End:
                set(context, bar, bar.integer(Prop::Max));
                return true;
            default:
                return false;
        }
    }

    void wheel(KindContext& context, Control& bar, int notches) const override {
        for (int i = 0; i < std::abs(notches); ++i) {
            scroll(context, bar, notches > 0 ? ScrollAction::LineRight : ScrollAction::LineLeft);
        }
    }

  private:
    static void scroll(KindContext& context, Control& bar, ScrollAction action) {
        const Range r = range_of(bar);
        const bool line = action == ScrollAction::LineLeft || action == ScrollAction::LineRight;
        const bool right = action == ScrollAction::LineRight || action == ScrollAction::PageRight;
        const int step = bar.integer(line ? Prop::SmallChange : Prop::LargeChange);
        const int sign = right ? r.towards_max : -r.towards_max;
        const int current = bar.integer(Prop::Value);
        const int next = std::clamp(current + sign * step, r.low, r.high);
        if (next == current) return;
        context.set_unchecked(bar, Prop::Value, static_cast<Integer>(next));
        context.raise(bar, Event::Change);
    }

    static void drag(KindContext& context, Control& bar, Integer position) {
        const Range r = range_of(bar);
        const int current = bar.integer(Prop::Value);
        if (!context.drag_start()) context.drag_start() = static_cast<Integer>(current);
        const int next = std::clamp<int>(position, r.low, r.high);
        if (next == current) return;
        context.set_unchecked(bar, Prop::Value, static_cast<Integer>(next));
        context.raise(bar, Event::Scroll);
    }

    static void set(KindContext& context, Control& bar, Integer value) {
        if (!range_of(bar).holds(value) || value == bar.integer(Prop::Value)) return;
        context.set_unchecked(bar, Prop::Value, value);
        context.raise(bar, Event::Change);
    }

    static void release(KindContext& context, Control& bar) {
        const std::optional<Integer> start = std::exchange(context.drag_start(), std::nullopt);
        if (start && bar.integer(Prop::Value) != *start) context.raise(bar, Event::Change);
    }
};

}  // namespace

const ControlKind& scroll_bar() {
    static const ScrollBar kind;
    return kind;
}

}  // namespace forms::kinds
