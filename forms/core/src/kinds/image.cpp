// Image: shows a picture from the program's assets, stretched to its box when Stretch is True.
#include "kinds.h"

namespace forms::kinds {

const ControlKind& image() {
    static const ControlKind kind({
        .kind = Kind::Image,
        .name = "Image",
        .properties = on_screen({
            {Prop::Picture, Type::Picture, Picture{}},
            boolean(Prop::Stretch, False),
            integer(Prop::BorderStyle, 0, 0, 1),
        }),
        .events = {Event::Click},
        .role = accessible::Role::Image,
        // A picture that a check box shows is content: it is in the tree while it is shown.
        .node_while_hidden = false,
    });
    return kind;
}

}  // namespace forms::kinds
