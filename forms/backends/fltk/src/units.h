// Conversions between the runtime's units (twips, 0x00BBGGRR colours, points) and FLTK's.
#pragma once

#include <FL/Enumerations.H>

#include <cmath>

#include "forms/values.h"

namespace forms::fltk {

inline constexpr double kTwipsPerInch = 1440.0;

// The X server reports its DPI from the screen's size in millimetres, which rarely divides
// evenly (96 DPI comes back as 95.97); displays are set up in whole dots per inch.
inline double twips_per_pixel_for_dpi(double dpi) {
    const double whole = std::round(dpi);
    if (!(whole >= 24 && whole <= 1200)) return kTwipsPerInch / 96.0;
    return kTwipsPerInch / whole;
}

// The width of a text box's own scroll bar: FLTK's 14 pixels at 96 DPI, scaled like the rest.
inline int text_scroll_bar_width(double twips_per_pixel) {
    const long pixels = std::lround(14 * (kTwipsPerInch / 96.0) / twips_per_pixel);
    return pixels < 1 ? 1 : static_cast<int>(pixels);
}

inline Fl_Color to_fl_color(Colour colour) {
    return fl_rgb_color(colour.red(), colour.green(), colour.blue());
}

}  // namespace forms::fltk
