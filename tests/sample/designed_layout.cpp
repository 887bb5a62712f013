#include "designed_layout.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "forms/kind.h"
#include "project.h"

namespace sample::testing {

namespace {

// Sample without its handlers: the window starts with its definition's values and keeps them.
forms::ProjectDescription unbound_project() {
    forms::ProjectDescription description = project();
    for (forms::FormClass& form : description.forms) form.bindings.clear();
    return description;
}

// Rounded per coordinate, as the real window places its widgets.
int pixels(double twips, double twips_per_pixel) {
    return static_cast<int>(std::lround(twips / twips_per_pixel));
}

}  // namespace

DesignedLayout::DesignedLayout(double twips_per_pixel)
    : twips_per_pixel_(twips_per_pixel),
      session_(unbound_project(), {.twips_per_pixel = twips_per_pixel}) {
    if (!session_.start()) throw std::logic_error("Sample's window cannot be made");
}

PixelBox DesignedLayout::box(std::string_view control) const {
    return box(session_.control(control));
}

PixelBox DesignedLayout::inner(std::string_view control) const {
    return inner(session_.control(control));
}

PixelBox DesignedLayout::box(const forms::Control& control) const {
    if (control.kind() == forms::Kind::Form) {
        return {0, 0, pixels(control.single(forms::Prop::ClientWidth), twips_per_pixel_),
                pixels(control.single(forms::Prop::ClientHeight), twips_per_pixel_)};
    }
    if (!control.has(forms::Prop::Left)) {
        throw std::logic_error(control.name() + " has no place in the window");
    }
    const PixelBox origin = inner(*control.container());
    return {origin.x + pixels(control.single(forms::Prop::Left), twips_per_pixel_),
            origin.y + pixels(control.single(forms::Prop::Top), twips_per_pixel_),
            pixels(control.single(forms::Prop::Width), twips_per_pixel_),
            pixels(control.single(forms::Prop::Height), twips_per_pixel_)};
}

PixelBox DesignedLayout::inner(const forms::Control& control) const {
    const PixelBox outer = box(control);
    const int border = forms::kind_of(control).inner_border(control);
    return {outer.x + border, outer.y + border, outer.w - 2 * border, outer.h - 2 * border};
}

}  // namespace sample::testing
