// The designed layout in pixels, which the real-window tests take their places from.
#include "designed_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sample::testing {
namespace {

TEST(DesignedLayout, TheBallsBoxIsItsInnerHeightInPixelsInsideItsBorder) {
    const DesignedLayout layout;
    const PixelBox box = layout.box("picBall");
    const PixelBox area = layout.inner("picBall");
    EXPECT_EQ(area.h, 4275 / 15);  // the inner height the ball bounces in
    EXPECT_EQ(area, (PixelBox{box.x + 2, box.y + 2, box.w - 4, box.h - 4}));
    // The ball is placed from the area's corner, not from the box's.
    const PixelBox ball = layout.box("shpBall");
    EXPECT_EQ(ball.x, area.x + 120 / 15);
    EXPECT_EQ(ball.y, area.y + 1560 / 15);
}

TEST(DesignedLayout, EveryControlLiesInsideItsContainersArea) {
    const DesignedLayout layout;
    const char* pairs[][2] = {
        {"optBlack", "fraColor"}, {"optBlue", "fraColor"},   {"hsbPick", "fraPick"},
        {"lblPick", "fraPick"},   {"chkTrike", "fraStuff"},  {"shpBall", "picBall"},
        {"cmdBall", "frmSample"}, {"imgTrike", "frmSample"}, {"txtBox", "frmSample"},
    };
    for (const auto& [control, container] : pairs) {
        SCOPED_TRACE(control);
        const PixelBox c = layout.box(control);
        const PixelBox area = layout.inner(container);
        EXPECT_GE(c.x, area.x);
        EXPECT_GE(c.y, area.y);
        EXPECT_LE(c.x + c.w, area.x + area.w);
        EXPECT_LE(c.y + c.h, area.y + area.h);
    }
    EXPECT_EQ(layout.box("frmSample"), (PixelBox{0, 0, 5790 / 15, 5100 / 15}));
    EXPECT_THROW(layout.box("timBall"), std::logic_error);  // no place on the screen
    EXPECT_THROW(layout.box("cmdStop"), std::logic_error);
}

}  // namespace
}  // namespace sample::testing
