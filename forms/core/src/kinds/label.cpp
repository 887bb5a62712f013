// Label: a caption that the program writes; the user cannot change it or focus it.
#include "kinds.h"

namespace forms::kinds {

const ControlKind& label() {
    static const ControlKind kind({
        .kind = Kind::Label,
        .name = "Label",
        .properties = captioned({
            integer(Prop::BorderStyle, 0, 0, 1),
            integer(Prop::Alignment, 0, 0, 2),
        }),
        .events = {Event::Click},
        .role = accessible::Role::Label,
        .labels_next = true,
    });
    return kind;
}

}  // namespace forms::kinds
