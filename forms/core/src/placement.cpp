#include "forms/placement.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "forms/kind.h"

namespace forms {

double stored_number(const Control& control, Prop prop) {
    if (!control.has(prop)) return 0;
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

int twips_to_pixels(double twips, double twips_per_pixel) {
    return static_cast<int>(std::lround(twips / twips_per_pixel));
}

PixelRect local_pixel_bounds(const Control& control, double twips_per_pixel) {
    const auto px = [&](Prop prop) {
        return twips_to_pixels(stored_number(control, prop), twips_per_pixel);
    };
    if (control.kind() == Kind::Form) {
        return {0, 0, std::max(0, px(Prop::ClientWidth)), std::max(0, px(Prop::ClientHeight))};
    }
    return {px(Prop::Left), px(Prop::Top), std::max(0, px(Prop::Width)),
            std::max(0, px(Prop::Height))};
}

PixelRect pixel_bounds(const Control& control, double twips_per_pixel) {
    PixelRect r = local_pixel_bounds(control, twips_per_pixel);
    const Control* container = control.container();
    if (container == nullptr || container->kind() == Kind::Form) return r;
    const PixelRect outer = pixel_bounds(*container, twips_per_pixel);
    const int border = kind_of(*container).inner_border(*container);
    r.x += outer.x + border;
    r.y += outer.y + border;
    return r;
}

bool moves_control(Prop prop) {
    switch (prop) {
        case Prop::Left:
        case Prop::Top:
        case Prop::Width:
        case Prop::Height:
        case Prop::ClientWidth:
        case Prop::ClientHeight:
            return true;
        default:
            return false;
    }
}

const Font& default_font() {
    static const Font font{.face = "MS Sans Serif", .size = 82500, .weight = 400};
    return font;
}

}  // namespace forms
