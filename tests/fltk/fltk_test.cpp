// The FLTK backend's conversions and its Tab steps, checked without a display.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "tab_steps.h"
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

TEST(FltkTabSteps, FromEachStopOnRoundTheEndAndFromNoStopAtAnEnd) {
    using Stops = std::vector<std::size_t>;
    const struct {
        const char* name;
        std::size_t n;
        std::optional<std::size_t> current;
        bool backwards;
        Stops tried;
    } cases[] = {
        {"Tab from the first stop", 4, 0, false, {1, 2, 3, 0}},
        {"Tab from the last stop wraps", 4, 3, false, {0, 1, 2, 3}},
        {"Shift+Tab from the first stop wraps", 4, 0, true, {3, 2, 1, 0}},
        {"Shift+Tab from the middle", 4, 2, true, {1, 0, 3, 2}},
        {"Tab from no stop starts at the first", 4, std::nullopt, false, {0, 1, 2, 3}},
        {"Shift+Tab from no stop starts at the last", 4, std::nullopt, true, {3, 2, 1, 0}},
        {"a single stop", 1, std::nullopt, false, {0}},
        {"no stops", 0, std::nullopt, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stops_to_try(c.n, c.current, c.backwards), c.tried);
    }
}

}  // namespace
