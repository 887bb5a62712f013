// What the page draws on canvases: shapes and images, through the Canvas painter.
#pragma once

#include <map>

#include "forms/control.h"

namespace forms::web {

class Pictures {
  public:
    // Draws the control's canvas afresh at its size, if it is a shape or a shown image. An
    // image is drawn once per size, when it first shows.
    void draw(Control& control, int id);
    // The image's picture changed: it is drawn again when it next shows.
    void forget(const Control& image) { drawn_.erase(&image); }
    // The page's zoom changed the canvases' pixels: every image is drawn afresh when shown.
    void forget_all() { drawn_.clear(); }

  private:
    struct Size {
        int width = 0, height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    std::map<const Control*, Size> drawn_;
};

}  // namespace forms::web
