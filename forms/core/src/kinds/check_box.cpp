// CheckBox: Value 0 clear, 1 checked, 2 grayed. A click checks a clear or grayed box and clears a
// checked one, then raises Click; Space, let go while the box has the focus, does the same.
#include "forms/control.h"
#include "kinds.h"

namespace forms::kinds {
namespace {

class CheckBox final : public ControlKind {
  public:
    CheckBox()
        : ControlKind({
              .kind = Kind::CheckBox,
              .name = "CheckBox",
              .properties = captioned({integer(Prop::Value, 0, 0, 2)}),
              .events = {Event::Click},
              .focus = Focus::Tab,
              .role = accessible::Role::CheckBox,
              .actions = {"click"},
          }) {}

    void input(KindContext& context, Control& control, const Input& input) const override {
        if (input.what != Input::What::Click) return;
        const bool checked = control.integer(Prop::Value) == 1;
        context.set_unchecked(control, Prop::Value, Integer{checked ? Integer{0} : Integer{1}});
        ControlKind::input(context, control, input);
    }

    void states(const Control& control, accessible::States& s) const override {
        const Integer value = control.integer(Prop::Value);
        s.set(accessible::State::Checkable)
            .set(accessible::State::Checked, value == 1)
            .set(accessible::State::Indeterminate, value == 2);
    }

    void accessible_changes(const Control& control, Prop prop, const Value& previous,
                            std::vector<accessible::Change>& out) const override {
        if (prop != Prop::Value) return;
        const Integer before = std::get<Integer>(previous), now = control.integer(Prop::Value);
        using accessible::State;
        if ((before == 1) != (now == 1)) {
            out.push_back({accessible::Change::What::State, State::Checked, now == 1});
        }
        if ((before == 2) != (now == 2)) {
            out.push_back({accessible::Change::What::State, State::Indeterminate, now == 2});
        }
    }

    bool key(KindContext& context, Control& control, Key key) const override {
        if (key != Key::Space) return false;
        input(context, control, Input::of(Input::What::Click));
        return true;
    }

    bool acts_on_release(Key key) const override { return key == Key::Space; }
};

}  // namespace

const ControlKind& check_box() {
    static const CheckBox kind;
    return kind;
}

}  // namespace forms::kinds
