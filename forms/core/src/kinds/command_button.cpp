// CommandButton: raises Click when pressed, by the mouse or, while it has the focus, by Enter or
// Space: Enter at once and not again while held, Space when it is let go.
#include "kinds.h"

namespace forms::kinds {
namespace {

class CommandButton final : public ControlKind {
  public:
    CommandButton()
        : ControlKind({
              .kind = Kind::CommandButton,
              .name = "CommandButton",
              .properties = captioned({}),
              .events = {Event::Click},
              .focus = Focus::Tab,
              .role = accessible::Role::PushButton,
              .actions = {"click"},
          }) {}

    bool key(KindContext& context, Control& button, Key key) const override {
        if (key != Key::Enter && key != Key::Space) return false;
        input(context, button, Input::of(Input::What::Click));
        return true;
    }

    bool key_repeats(Key key) const override { return key != Key::Enter; }
    bool acts_on_release(Key key) const override { return key == Key::Space; }
};

}  // namespace

const ControlKind& command_button() {
    static const CommandButton kind;
    return kind;
}

}  // namespace forms::kinds
