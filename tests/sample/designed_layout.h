// Where each of Sample's controls stands in its window, in pixels, as the form definition places
// it before the load moves anything. For tests of the real window: they can ask for a control's
// box by name instead of keeping a copy of the layout.
#pragma once

#include <string_view>

#include "forms/headless/headless.h"

namespace sample::testing {

struct PixelBox {
    int x = 0;  // from the window's client area's top-left corner
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

class DesignedLayout {
  public:
    explicit DesignedLayout(double twips_per_pixel = 15);

    // The control's outer box; a name the window does not have is a std::logic_error.
    PixelBox box(std::string_view control) const;
    // The area inside the control's border, where its children and its drawing are measured
    // from (the ball's box less its sunken border, say).
    PixelBox inner(std::string_view control) const;

  private:
    PixelBox box(const forms::Control& control) const;
    PixelBox inner(const forms::Control& control) const;

    double twips_per_pixel_;
    mutable forms::headless::Session session_;  // looking a control up is not const
};

}  // namespace sample::testing
