// The places every face shares: the scroll bar's parts, and the screen's reading order.
#include "forms/placement.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/headless/headless.h"

namespace forms {
namespace {

using Part = ScrollBarLayout::Part;

// The parts of a bar 73 x 17 pixels (Sample's), and of bars too short for arrows.
TEST(ScrollBarLayout, ArrowsTrackAndThumbFromTheRangeAndTheSize) {
    const struct {
        const char* what;
        int width, height, min, max, value;
        int arrow, track_x, track_width, thumb_x, thumb_width;
    } cases[] = {
        {"at Min", 73, 17, 0, 100, 0, 17, 17, 39, 17, 17},
        {"at Max", 73, 17, 0, 100, 100, 17, 17, 39, 39, 17},
        {"half way: 22 pixels of travel", 73, 17, 0, 100, 50, 17, 17, 39, 28, 17},
        {"7 of 100: 1.54 pixels, rounded", 73, 17, 0, 100, 7, 17, 17, 39, 19, 17},
        {"Min above Max: Min at the left", 73, 17, 100, 0, 100, 17, 17, 39, 17, 17},
        {"Min above Max: Max at the right", 73, 17, 100, 0, 0, 17, 17, 39, 39, 17},
        {"Min == Max: at the track's start", 73, 17, 5, 5, 5, 17, 17, 39, 17, 17},
        {"negative range", 73, 17, -10, 10, 0, 17, 17, 39, 28, 17},
        {"exactly three heights long: arrows", 51, 17, 0, 10, 10, 17, 17, 17, 17, 17},
        {"shorter: no arrows, the thumb in the whole bar", 50, 17, 0, 10, 10, 0, 0, 50, 33, 17},
        {"thinner than its track is long", 10, 17, 0, 10, 0, 0, 0, 10, 0, 10},
        {"no size at all", 0, 0, 0, 10, 5, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScrollBarLayout l = scroll_bar_layout(c.width, c.height, c.min, c.max, c.value);
        EXPECT_EQ(l.arrow, c.arrow);
        EXPECT_EQ(l.track_x, c.track_x);
        EXPECT_EQ(l.track_width, c.track_width);
        EXPECT_EQ(l.thumb_x, c.thumb_x);
        EXPECT_EQ(l.thumb_width, c.thumb_width);
    }
}

TEST(ScrollBarLayout, EachPixelBelongsToOnePartAndTheThumbTakesItsSlack) {
    const ScrollBarLayout l = scroll_bar_layout(73, 17, 0, 100, 50);  // the thumb at 28..44
    const struct {
        int x, slack;
        Part part;
    } cases[] = {
        {-5, 0, Part::LineLeft},  {0, 0, Part::LineLeft},   {16, 0, Part::LineLeft},
        {17, 0, Part::PageLeft},  {27, 0, Part::PageLeft},  {28, 0, Part::Thumb},
        {44, 0, Part::Thumb},     {45, 0, Part::PageRight}, {55, 0, Part::PageRight},
        {56, 0, Part::LineRight}, {72, 0, Part::LineRight}, {90, 0, Part::LineRight},
        {24, 4, Part::Thumb},     {23, 4, Part::PageLeft},  {48, 4, Part::Thumb},
        {49, 4, Part::PageRight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(l.part_at(c.x, c.slack), c.part) << "at " << c.x << ", slack " << c.slack;
    }
    // At the ends a touch's slack reaches over the arrow beside the thumb.
    const ScrollBarLayout at_min = scroll_bar_layout(73, 17, 0, 100, 0);
    EXPECT_EQ(at_min.part_at(12, 6), Part::Thumb);
    EXPECT_EQ(at_min.part_at(12, 0), Part::LineLeft);
    const ScrollBarLayout at_max = scroll_bar_layout(73, 17, 0, 100, 100);
    EXPECT_EQ(at_max.part_at(60, 6), Part::Thumb);
    EXPECT_EQ(at_max.part_at(60, 0), Part::LineRight);
}

// Where a drag puts the thumb's edge gives the value that draws it there: with more values than
// pixels of travel, at every pixel; with fewer, every value comes back as itself.
TEST(ScrollBarLayout, TheValueAtAThumbsPlaceDrawsTheThumbThere) {
    for (const auto& [min, max] : {std::pair{0, 100}, {100, 0}, {0, 32767}, {-40, -10}}) {
        for (int x = 17; x <= 39; ++x) {
            const int value = scroll_bar_layout(73, 17, min, max, 0).value_at(x);
            EXPECT_EQ(scroll_bar_layout(73, 17, min, max, value).thumb_x, x)
                << min << ".." << max << " at " << x;
        }
    }
    for (const auto& [min, max] : {std::pair{-3, 4}, {10, 0}}) {
        for (int value = std::min(min, max); value <= std::max(min, max); ++value) {
            const ScrollBarLayout l = scroll_bar_layout(73, 17, min, max, value);
            EXPECT_EQ(l.value_at(l.thumb_x), value) << min << ".." << max << " at " << value;
        }
    }
    const ScrollBarLayout l = scroll_bar_layout(73, 17, 100, 0, 40);
    EXPECT_EQ(l.value_at(-100), 100);
    EXPECT_EQ(l.value_at(500), 0);
    EXPECT_EQ(scroll_bar_layout(73, 17, 0, 100, 0).value_at(28), 50);
    EXPECT_EQ(scroll_bar_layout(73, 17, 5, 5, 5).value_at(30), 5);
    EXPECT_EQ(scroll_bar_layout(17, 17, 0, 10, 0).value_at(3), 0);  // no travel
}

// LargeChange is a press on the track's step, not the thumb's length: with any LargeChange the
// thumb stays square and at Max reaches the track's end.
TEST(ScrollBarLayout, TheThumbKeepsItsSizeWhateverLargeChangeIs) {
    const std::string definition = R"(Form frmBars {
    ClientWidth: 3000
    ClientHeight: 3000
    HScrollBar hsbOne {
        Left: 0  Top: 0  Width: 1095  Height: 255
        Max: 100  LargeChange: 1  Value: 100
        TabIndex: 0
    }
    HScrollBar hsbTen {
        Left: 0  Top: 600  Width: 1095  Height: 255
        Max: 100  LargeChange: 10  Value: 100
        TabIndex: 1
    }
    HScrollBar hsbWhole {
        Left: 0  Top: 1200  Width: 1095  Height: 255
        Max: 100  LargeChange: 100  Value: 100
        TabIndex: 2
    }
}
)";
    ProjectDescription description;
    description.title = "Bars";
    description.startup_form = "frmBars";
    description.forms.push_back(
        {"frmBars", "bars.form", definition, [] { return std::make_unique<Form>(); }, {}});
    headless::Session session(std::move(description));
    ASSERT_TRUE(session.start());
    const auto bars = session.window().root().children();
    ASSERT_EQ(bars.size(), 3U);
    for (const Control* bar : bars) {
        SCOPED_TRACE(bar->name());
        const ScrollBarLayout l = scroll_bar_layout(*bar, 73, 17);
        EXPECT_EQ(l.thumb_width, 17);
        EXPECT_EQ(l.thumb_x + l.thumb_width, l.track_x + l.track_width);
    }
}

// Rows from the top, each from the left: a control whose top is above the middle of its row's
// first one is in that row.
TEST(ScreenOrder, RowsThenColumnsWithTiesInTabOrder) {
    const std::string definition = R"(Form frmRows {
    ClientWidth: 6000
    ClientHeight: 6000
    Timer timOne {
    }
    CommandButton cmdLowRight {
        Left: 3000  Top: 1500  Width: 900  Height: 300
        TabIndex: 0
    }
    CommandButton cmdTall {
        Left: 100  Top: 100  Width: 900  Height: 3000
        TabIndex: 1
    }
    CommandButton cmdNextRow {
        Left: 2000  Top: 1600  Width: 900  Height: 300
        TabIndex: 2
    }
    CommandButton cmdTop {
        Left: 2000  Top: 120  Width: 900  Height: 300
        TabIndex: 3
    }
    CommandButton cmdSameSpotLater {
        Left: 2000  Top: 120  Width: 900  Height: 300
        TabIndex: 5
    }
    CommandButton cmdSameSpot {
        Left: 2000  Top: 120  Width: 900  Height: 300
        TabIndex: 4
    }
}
)";
    ProjectDescription description;
    description.title = "Rows";
    description.startup_form = "frmRows";
    description.forms.push_back(
        {"frmRows", "rows.form", definition, [] { return std::make_unique<Form>(); }, {}});
    headless::Session session(std::move(description));
    ASSERT_TRUE(session.start());
    std::vector<std::string> names;
    for (Control* c : screen_order(session.window().root().children(), 15)) {
        names.push_back(c->name());
    }
    // cmdTall's middle (1600 twips down) keeps cmdLowRight (1500) in the first row and puts
    // cmdNextRow (1600) in the next.
    EXPECT_THAT(names, ::testing::ElementsAre("cmdTall", "cmdTop", "cmdSameSpot",
                                              "cmdSameSpotLater", "cmdLowRight", "cmdNextRow"));
}

}  // namespace
}  // namespace forms
