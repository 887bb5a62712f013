// Shape: a drawn figure (rectangle, square, oval, circle and their rounded forms) that raises
// no events and never takes the focus.
#include "kinds.h"

namespace forms::kinds {

const ControlKind& shape() {
    static const ControlKind kind({
        .kind = Kind::Shape,
        .name = "Shape",
        .properties =
            [] {
                Infos infos = place();
                infos.insert(infos.end(), {
                                              boolean(Prop::Visible, True),
                                              integer(Prop::Shape, 0, 0, 5),
                                              colour(Prop::BackColor, white),
                                              integer(Prop::BackStyle, 0, 0, 1),
                                              colour(Prop::FillColor, black),
                                              integer(Prop::FillStyle, 1, 0, 7),
                                              colour(Prop::BorderColor, black),
                                              integer(Prop::BorderStyle, 1, 0, 6),
                                          });
                return infos;
            }(),
        .events = {},
        .role = accessible::Role::Graphic,
    });
    return kind;
}

}  // namespace forms::kinds
