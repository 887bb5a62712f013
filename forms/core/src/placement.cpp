#include "forms/placement.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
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

namespace {
// A container holds a few controls: a plain insertion sort, stable, and much smaller in the
// page's module than the library's stable sort.
template <class T, class Less>
void sort_stably(std::vector<T>& items, Less less) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        for (std::size_t j = i; j > 0 && less(items[j], items[j - 1]); --j) {
            std::swap(items[j], items[j - 1]);
        }
    }
}
}  // namespace

std::vector<Control*> screen_order(const std::vector<Control*>& controls, double twips_per_pixel) {
    struct Place {
        Control* control;
        PixelRect box;
        int tab;
        int row = 0;
    };
    std::vector<Place> places;
    for (Control* c : controls) {
        if (!c->has(Prop::Left)) continue;
        places.push_back({c, local_pixel_bounds(*c, twips_per_pixel),
                          c->has(Prop::TabIndex) ? c->integer(Prop::TabIndex) : 0});
    }
    // `controls` is in definition order, which the stable sorts keep among equals.
    sort_stably(places, [](const Place& a, const Place& b) {
        return a.box.y != b.box.y ? a.box.y < b.box.y : a.tab < b.tab;
    });
    int row = 0, middle = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i == 0 || places[i].box.y >= middle) {
            ++row;
            middle = places[i].box.y + std::max(1, places[i].box.height / 2);
        }
        places[i].row = row;
    }
    sort_stably(places, [](const Place& a, const Place& b) {
        if (a.row != b.row) return a.row < b.row;
        return a.box.x != b.box.x ? a.box.x < b.box.x : a.tab < b.tab;
    });
    std::vector<Control*> out;
    out.reserve(places.size());
    for (const Place& place : places) out.push_back(place.control);
    return out;
}

ScrollBarLayout scroll_bar_layout(int width, int height, int min, int max, int value) {
    ScrollBarLayout l;
    l.width = std::max(0, width);
    l.height = std::max(0, height);
    l.min = min;
    l.max = max;
    l.arrow = l.width >= 3 * l.height ? l.height : 0;
    l.track_x = l.arrow;
    l.track_width = l.width - 2 * l.arrow;
    l.thumb_width = std::max(1, std::min(l.height, l.track_width));
    const double fraction =
        max == min ? 0.0 : std::clamp(double(value - min) / double(max - min), 0.0, 1.0);
    l.thumb_x = l.track_x + static_cast<int>(std::lround(fraction * l.travel()));
    return l;
}

ScrollBarLayout scroll_bar_layout(const Control& bar, int width, int height) {
    return scroll_bar_layout(width, height, static_cast<int>(stored_number(bar, Prop::Min)),
                             static_cast<int>(stored_number(bar, Prop::Max)),
                             static_cast<int>(stored_number(bar, Prop::Value)));
}

ScrollBarLayout::Part ScrollBarLayout::part_at(int x, int slack) const {
    if (x >= thumb_x - slack && x < thumb_x + thumb_width + slack) return Part::Thumb;
    if (x < track_x) return Part::LineLeft;
    if (x >= track_x + track_width) return Part::LineRight;
    return x < thumb_x ? Part::PageLeft : Part::PageRight;
}

int ScrollBarLayout::travel() const { return std::max(0, track_width - thumb_width); }

int ScrollBarLayout::value_at(int thumb_left) const {
    if (travel() == 0) return min;
    const double fraction = std::clamp(double(thumb_left - track_x) / travel(), 0.0, 1.0);
    return min + static_cast<int>(std::lround(fraction * (max - min)));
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
