// OptionButton: one of a group, the option buttons of one container. Selecting one, by the user
// or by a program write of Value True, clears the others; a write that selects raises Click
// before it returns, as a click does after it. The group is one Tab stop, entered at its selected
// button; the arrow keys move to the next or previous button of the group in TabIndex order,
// wrapping, and select it as a click does. Space selects the focused one when it is let go.
#include <algorithm>
#include <vector>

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
              .focus = Focus::Group,
              .role = accessible::Role::RadioButton,
              .actions = {"click"},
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
                context.set_unchecked(*sibling, Prop::Value, False);
            }
        }
    }

    void input(KindContext& context, Control& control, const Input& input) const override {
        if (input.what != Input::What::Click) return;
        if (!control.boolean(Prop::Value)) context.set_unchecked(control, Prop::Value, True);
        ControlKind::input(context, control, input);  // Click, also when it was selected already
    }

    bool selected(const Control& control) const override { return control.boolean(Prop::Value); }

    void states(const Control& control, accessible::States& s) const override {
        s.set(accessible::State::Checkable).set(accessible::State::Checked, selected(control));
    }

    // The option buttons of one container are one group.
    void relations(const Control& control, std::vector<accessible::Relation>& out) const override {
        accessible::Relation group{accessible::RelationKind::MemberOf, {}};
        for (Control* sibling : control.container()->children()) {
            if (sibling->kind() == Kind::OptionButton) group.targets.push_back(sibling);
        }
        out.push_back(std::move(group));
    }

    void accessible_changes(const Control& control, Prop prop, const Value&,
                            std::vector<accessible::Change>& out) const override {
        if (prop != Prop::Value) return;
        out.push_back({accessible::Change::What::State, accessible::State::Checked,
                       control.boolean(Prop::Value)});
    }

    bool acts_on_release(Key key) const override { return key == Key::Space; }

    bool key(KindContext& context, Control& control, Key key) const override {
        if (key == Key::Space) {
            input(context, control, Input::of(Input::What::Click));
            return true;
        }
        const bool next = key == Key::Right || key == Key::Down;
        if (!next && key != Key::Left && key != Key::Up) return false;
        const std::vector<Control*> group = group_of(control);
        const auto at = std::find(group.begin(), group.end(), &control);
        if (at == group.end()) return true;
        const auto n = static_cast<long>(group.size());
        const long index = ((at - group.begin()) + (next ? 1 : -1) + n) % n;
        Control& to = *group[static_cast<std::size_t>(index)];
        context.focus(to);
        input(context, to, Input::of(Input::What::Click));
        return true;
    }
};

}  // namespace

const ControlKind& option_button() {
    static const OptionButton kind;
    return kind;
}

}  // namespace forms::kinds
