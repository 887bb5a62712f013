// Frame: a captioned box that groups controls; option buttons in one frame are one group.
#include "kinds.h"

namespace forms::kinds {

const ControlKind& frame() {
    static const ControlKind kind({
        .kind = Kind::Frame,
        .name = "Frame",
        .properties = captioned({}),
        .events = {Event::Click},
        .contains = true,
        .labels_children = true,
    });
    return kind;
}

}  // namespace forms::kinds
