// CommandButton: raises Click when pressed.
#include "kinds.h"

namespace forms::kinds {

const ControlKind& command_button() {
    static const ControlKind kind({
        .kind = Kind::CommandButton,
        .name = "CommandButton",
        .properties = captioned({}),
        .events = {Event::Click},
        .focus = Focus::Tab,
    });
    return kind;
}

}  // namespace forms::kinds
