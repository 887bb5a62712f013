// The FLTK backend's conversions, checked without a display.
#include <gtest/gtest.h>

#include "forms/presentation/presentation.h"
#include "units.h"

namespace {

using namespace forms::fltk;

// Fonts are sized in points, 72 to the inch, on the display's dots per inch.
TEST(FltkUnits, PointsBecomePixelsAtTheDisplaysDotsPerInch) {
    const struct {
        double points;
        double dpi;
        int pixels;
    } cases[] = {
        {9.75, 96, 13}, {12, 96, 16}, {8.25, 96, 11}, {12, 120, 20}, {9.75, 72, 10}, {0.1, 96, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points at " + std::to_string(c.dpi) + " DPI");
        EXPECT_EQ(forms::presentation::points_to_pixels(c.points, twips_per_pixel_for_dpi(c.dpi)),
                  c.pixels);
    }
    // The X server's DPI comes from the screen's millimetres; whole DPI is meant.
    EXPECT_EQ(twips_per_pixel_for_dpi(95.97), 15);
    EXPECT_EQ(twips_per_pixel_for_dpi(0), 15) << "a display with no DPI is taken as 96";
}

// The text box's own scroll bar grows with the display's DPI like every other control.
TEST(FltkUnits, TheTextBoxsScrollBarScalesWithTheDisplay) {
    const struct {
        double dpi;
        int pixels;
    } cases[] = {{96, 14}, {192, 28}, {120, 18}, {72, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(text_scroll_bar_width(twips_per_pixel_for_dpi(c.dpi)), c.pixels)
            << c.dpi << " DPI";
    }
}

}  // namespace
