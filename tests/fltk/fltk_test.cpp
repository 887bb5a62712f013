// The FLTK backend's conversions, checked without a display.
#include <gtest/gtest.h>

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
        EXPECT_EQ(points_to_pixels(c.points, twips_per_pixel_for_dpi(c.dpi)), c.pixels);
    }
    // The X server's DPI comes from the screen's millimetres; whole DPI is meant.
    EXPECT_EQ(twips_per_pixel_for_dpi(95.97), 15);
    EXPECT_EQ(twips_per_pixel_for_dpi(0), 15) << "a display with no DPI is taken as 96";
}

// The toolkit's own sizes (a scroll bar's 14 pixels) are for 96 DPI.
TEST(FltkUnits, ToolkitSizesScaleWithTheDisplay) {
    EXPECT_EQ(scaled_pixels(14, twips_per_pixel_for_dpi(96)), 14);
    EXPECT_EQ(scaled_pixels(14, twips_per_pixel_for_dpi(192)), 28);
    EXPECT_EQ(scaled_pixels(14, twips_per_pixel_for_dpi(120)), 18);
    EXPECT_EQ(scaled_pixels(14, twips_per_pixel_for_dpi(72)), 11);
}

}  // namespace
