// OptionButton: one of a group, the option buttons of one container. Selecting one, by the user
// or by a program write of Value True, clears the others; a write that selects raises Click
// before it returns, as a click does after it.
#include "forms/control.h"
#include "kinds.h"

namespace forms::kinds {
namespace {

class OptionButton final : public ControlKind {
  public:
    OptionButton()
        : ControlKind({
              .kind = Kind::OptionButton,
              .name = "OptionButton",
              .properties = captioned({boolean(Prop::Value, False)}),
              .events = {Event::Click},
              .focus = Focus::Tab,
          }) {}

    std::optional<Event> raised_by_write(const Control& control, Prop prop,
                                         const Value& previous) const override {
        if (prop == Prop::Value && control.boolean(Prop::Value) &&
            std::get<Boolean>(previous) == False) {
            return Event::Click;
        }
        return {};
    }

    void changed(KindContext& context, Control& control, Prop prop) const override {
        if (prop != Prop::Value || !control.boolean(Prop::Value)) return;
        // One selected option button per container.
        for (Control* sibling : control.container()->children()) {
            if (sibling != &control && sibling->kind() == Kind::OptionButton &&
                sibling->boolean(Prop::Value)) {
                context.change(*sibling, Prop::Value, False);
            }
        }
    }

    void input(KindContext& context, Control& control, const Input& input) const override {
        if (input.what != Input::What::Click) return;
        if (!control.boolean(Prop::Value)) context.change(control, Prop::Value, True);
        ControlKind::input(context, control, input);  // Click, also when it was selected already
    }
};

}  // namespace

const ControlKind& option_button() {
    static const OptionButton kind;
    return kind;
}

}  // namespace forms::kinds
