#include "views/geometry.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "forms/kind.h"
#include "units.h"

namespace forms::fltk {

double number(const Control& control, Prop prop) {
    return std::visit(
        [](const auto& value) -> double {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Integer> || std::is_same_v<T, Long> ||
                          std::is_same_v<T, Single>) {
                return static_cast<double>(value);
            } else if constexpr (std::is_same_v<T, Boolean>) {
                return value.raw;
            } else {
                return 0;
            }
        },
        control.value(prop));
}

int border_of(const Control& picture_box) { return kind_of(picture_box).inner_border(picture_box); }

namespace {

struct Point {
    int x = 0;
    int y = 0;
};

// Where the controls of a container are measured from, in window coordinates.
Point content_origin(const Control& container, double twips_per_pixel) {
    if (container.kind() == Kind::Form) return {};
    const Rect outer = bounds_of(container, twips_per_pixel);
    if (container.kind() == Kind::PictureBox) {
        const int border = border_of(container);
        return {outer.x + border, outer.y + border};
    }
    return {outer.x, outer.y};
}

}  // namespace

double stored(const Control& control, Prop prop) {
    return control.has(prop) ? number(control, prop) : 0;
}

Integer stored_integer(const Control& control, Prop prop) {
    return static_cast<Integer>(stored(control, prop));
}

Rect bounds_of(const Control& control, double twips_per_pixel) {
    const Point origin = control.container() != nullptr
                             ? content_origin(*control.container(), twips_per_pixel)
                             : Point{};
    return {origin.x + to_pixels(stored(control, Prop::Left), twips_per_pixel),
            origin.y + to_pixels(stored(control, Prop::Top), twips_per_pixel),
            std::max(0, to_pixels(stored(control, Prop::Width), twips_per_pixel)),
            std::max(0, to_pixels(stored(control, Prop::Height), twips_per_pixel))};
}

}  // namespace forms::fltk
