// Form: the window itself. It holds the controls, has its client area's place and size, and
// raises Load once it exists, before it is shown.
#include "kinds.h"

namespace forms::kinds {

const ControlKind& form() {
    static const ControlKind kind({
        .kind = Kind::Form,
        .name = "Form",
        .properties =
            {
                caption(),
                single(Prop::ClientLeft, 0),
                single(Prop::ClientTop, 0),
                single(Prop::ClientWidth, 4800, 0),
                single(Prop::ClientHeight, 3600, 0),
                colour(Prop::BackColor, control_grey),
                colour(Prop::ForeColor, black),
                integer(Prop::ScaleMode, 1, 0, 7),
            },
        .events = {Event::Load, Event::Click},
        .contains = true,
        .role = accessible::Role::Frame,
    });
    return kind;
}

}  // namespace forms::kinds
