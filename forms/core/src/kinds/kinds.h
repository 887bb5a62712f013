// Inside the core: each kind's accessor, for the registry, and the pieces of property tables that
// several kinds share.
#pragma once

#include <initializer_list>
#include <vector>

#include "forms/kind.h"
#include "forms/placement.h"

namespace forms::kinds {

const ControlKind& form();
const ControlKind& frame();
const ControlKind& option_button();
const ControlKind& command_button();
const ControlKind& timer();
const ControlKind& picture_box();
const ControlKind& shape();
const ControlKind& scroll_bar();
const ControlKind& label();
const ControlKind& check_box();
const ControlKind& text_box();
const ControlKind& image();

// The classic control face and window background, and the plain colours of text and fields.
inline constexpr Colour control_grey{0x00C0C0C0};
inline constexpr Colour black{0x00000000};
inline constexpr Colour white{0x00FFFFFF};
inline constexpr double far_twips = 1e7;  // far beyond any screen, short of float trouble

using Infos = std::vector<PropertyInfo>;

inline PropertyInfo integer(Prop prop, Integer def, double lo, double hi) {
    return {prop, Type::Integer, def, lo, hi};
}
inline PropertyInfo boolean(Prop prop, Boolean def) { return {prop, Type::Boolean, def}; }
inline PropertyInfo colour(Prop prop, Colour def) {
    return {prop, Type::Colour, def, 0, 0x00FFFFFF};
}
inline PropertyInfo single(Prop prop, Single def, double lo = -far_twips, double hi = far_twips) {
    return {prop, Type::Single, def, lo, hi};
}
inline PropertyInfo caption() { return {Prop::Caption, Type::String, std::string{}}; }
inline PropertyInfo tab_index() { return integer(Prop::TabIndex, 0, 0, 32767); }
inline PropertyInfo font() { return {Prop::Font, Type::Font, default_font()}; }

// Left, Top, Width and Height, in twips from the container's top-left corner.
inline Infos place() {
    return {single(Prop::Left, 0), single(Prop::Top, 0), single(Prop::Width, 0, 0),
            single(Prop::Height, 0, 0)};
}

// A control with a place on the screen that the user can reach: its place, Visible and Enabled,
// then its own properties.
inline Infos on_screen(std::initializer_list<PropertyInfo> own) {
    Infos infos = place();
    infos.push_back(boolean(Prop::Visible, True));
    infos.push_back(boolean(Prop::Enabled, True));
    infos.insert(infos.end(), own);
    return infos;
}

// The text and colours of a control that shows a caption in a font.
inline Infos captioned(std::initializer_list<PropertyInfo> own) {
    Infos infos = on_screen({caption(), tab_index(), font(), colour(Prop::BackColor, control_grey),
                             colour(Prop::ForeColor, black)});
    infos.insert(infos.end(), own);
    return infos;
}

}  // namespace forms::kinds
