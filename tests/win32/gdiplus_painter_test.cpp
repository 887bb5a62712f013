// The GDI+ painter on pixels: what each call leaves on a small bitmap, under Wine's GDI+ (and
// Windows' own when run there).
#include "forms/win32/gdiplus_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using forms::painter::Blend;
using forms::painter::Brush;
using forms::painter::Colour;
using forms::painter::FillRule;
using forms::painter::Hatch;
using forms::painter::Ink;
using forms::painter::Path;
using forms::painter::Pen;
using forms::win32::GdiplusPainter;

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kRed{255, 0, 0};

class GdiplusPainterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { session_ = new forms::win32::GdiplusSession; }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

    // A fresh white surface of `size` x `size` pixels.
    void SetUp() override { reset(16); }
    void reset(int size) {
        painter_.reset();
        surface_ = std::make_unique<Gdiplus::Bitmap>(size, size, PixelFormat32bppARGB);
        painter_ = std::make_unique<GdiplusPainter>(*surface_);
        painter_->paint(Ink{kWhite});
    }
    Colour at(int x, int y) {
        Gdiplus::Color c;
        surface_->GetPixel(x, y, &c);
        return {c.GetR(), c.GetG(), c.GetB()};
    }

    static forms::win32::GdiplusSession* session_;
    std::unique_ptr<Gdiplus::Bitmap> surface_;
    std::unique_ptr<GdiplusPainter> painter_;
};

forms::win32::GdiplusSession* GdiplusPainterTest::session_ = nullptr;

TEST_F(GdiplusPainterTest, StartsAndDrawsWithoutFailure) {
    ASSERT_TRUE(session_->ready());
    EXPECT_EQ(painter_->failure(), std::nullopt);
}

TEST_F(GdiplusPainterTest, FillsWholePixelsOnTheirEdges) {
    Path square;
    square.rectangle(4, 4, 8, 8);
    painter_->fill(square, FillRule::Winding, Brush{Ink{kRed}});
    EXPECT_EQ(at(4, 4), kRed);
    EXPECT_EQ(at(11, 11), kRed);
    EXPECT_EQ(at(3, 4), kWhite);
    EXPECT_EQ(at(12, 11), kWhite);
}

TEST_F(GdiplusPainterTest, FillRulesDecideTheInsideOfNestedOutlines) {
    // Two squares traced the same way round: the inner one is a hole only by the even-odd rule.
    const struct {
        FillRule rule;
        Colour centre;
    } cases[] = {{FillRule::EvenOdd, kWhite}, {FillRule::Winding, kRed}};
    for (const auto& c : cases) {
        reset(16);
        Path nested;
        nested.rectangle(0, 0, 16, 16);
        nested.rectangle(4, 4, 8, 8);
        painter_->fill(nested, c.rule, Brush{Ink{kRed}});
        EXPECT_EQ(at(8, 8), c.centre) << static_cast<int>(c.rule);
        EXPECT_EQ(at(1, 1), kRed) << static_cast<int>(c.rule);
    }
}

TEST_F(GdiplusPainterTest, HatchesRepeatTheirTileFromTheOrigin) {
    // Lines along each 8 x 8 tile's last row or column, or its diagonals.
    const struct {
        Hatch hatch;
        bool (*on_line)(int x, int y);
    } cases[] = {
        {Hatch::Horizontal, [](int, int y) { return y == 7; }},
        {Hatch::Vertical, [](int x, int) { return x == 7; }},
        {Hatch::ForwardDiagonal, [](int x, int y) { return x == y; }},
        {Hatch::BackwardDiagonal, [](int x, int y) { return x + y == 7; }},
        {Hatch::Cross, [](int x, int y) { return x == 7 || y == 7; }},
        {Hatch::DiagonalCross, [](int x, int y) { return x == y || x + y == 7; }},
    };
    for (const auto& c : cases) {
        reset(16);
        Path all;
        all.rectangle(0, 0, 16, 16);
        painter_->fill(all, FillRule::Winding, Brush{Ink{kBlack}, c.hatch});
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(at(x, y), c.on_line(x % 8, y % 8) ? kBlack : kWhite)
                    << "hatch " << static_cast<int>(c.hatch) << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(GdiplusPainterTest, AHatchWithABackgroundPaintsItsGaps) {
    Path all;
    all.rectangle(0, 0, 16, 16);
    painter_->fill(all, FillRule::Winding, Brush{Ink{kBlack}, Hatch::Horizontal, Ink{kRed}});
    EXPECT_EQ(at(3, 7), kBlack);
    EXPECT_EQ(at(3, 6), kRed);
}

TEST_F(GdiplusPainterTest, BlendsMeetWhatIsThere) {
    const struct {
        Blend blend;
        Colour under, ink, wanted;
    } cases[] = {
        {Blend::Over, kWhite, {10, 20, 30}, {10, 20, 30}},
        {Blend::Difference, kWhite, kRed, {0, 255, 255}},
        {Blend::Difference, {100, 100, 100}, {30, 200, 100}, {70, 100, 0}},
        {Blend::Multiply, {255, 128, 0}, {128, 128, 255}, {128, 64, 0}},
        {Blend::Screen, {0, 128, 255}, {128, 128, 0}, {128, 192, 255}},
    };
    for (const auto& c : cases) {
        reset(4);
        painter_->paint(Ink{c.under});
        painter_->paint(Ink{c.ink, c.blend});
        const Colour got = at(1, 1);
        EXPECT_EQ(got, c.wanted) << static_cast<int>(c.blend) << ": " << int{got.red} << ","
                                 << int{got.green} << "," << int{got.blue};
    }
}

TEST_F(GdiplusPainterTest, ClipsUntilRestored) {
    Path left;
    left.rectangle(0, 0, 8, 16);
    painter_->save();
    painter_->clip(left, FillRule::Winding);
    painter_->paint(Ink{kRed});
    EXPECT_EQ(at(2, 8), kRed);
    EXPECT_EQ(at(12, 8), kWhite);
    painter_->restore();
    painter_->paint(Ink{kBlack});
    EXPECT_EQ(at(12, 8), kBlack);
}

// A one-pixel line on pixel centres covers one whole row and nothing beside it. Which row: the
// one under it on Windows, whose pixel offset puts centres at n + 0.5; Wine 8's GDI+ puts pens
// (not fills) one row lower.
int covered_row(const std::function<Colour(int, int)>& at, int x) {
    int row = -1;
    for (int y = 0; y < 16; ++y) {
        const Colour c = at(x, y);
        if (c == kWhite) continue;
        if (c != kBlack || row != -1) return -2;  // partly covered, or more than one row
        row = y;
    }
    return row;
}

TEST_F(GdiplusPainterTest, AOnePixelLineOnPixelCentresCoversOneRow) {
    Path line;
    line.move_to({0, 5.5});
    line.line_to({16, 5.5});
    painter_->stroke(line, Pen{Ink{kBlack}, 1});
    const int row = covered_row([this](int x, int y) { return at(x, y); }, 8);
    EXPECT_TRUE(row == 5 || row == 6) << row;
}

TEST_F(GdiplusPainterTest, AStrokeDrawsEverySubPath) {
    // As a shape's hatch is drawn: many open lines in one path, some crossing.
    Path lines;
    lines.move_to({0, 2.5});
    lines.line_to({16, 2.5});
    lines.move_to({0, 10.5});
    lines.line_to({16, 10.5});
    lines.move_to({4, 4});
    lines.line_to({12, 12});
    painter_->stroke(lines, Pen{Ink{kBlack}, 1});
    EXPECT_EQ(painter_->failure(), std::nullopt);
    // Both horizontal lines, each one whole row (the row as the line above shows it).
    std::vector<int> rows;
    for (int y = 0; y < 16; ++y) {
        if (at(1, y) != kWhite) rows.push_back(y);
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0] == 2 || rows[0] == 3) << rows[0];
    EXPECT_EQ(rows[1], rows[0] + 8);
    EXPECT_EQ(at(1, rows[0]), kBlack);
    EXPECT_NE(at(8, 8), kWhite);  // on the diagonal
}

TEST_F(GdiplusPainterTest, ArcsFollowTheEllipseTheyName) {
    // A flat ellipse: its angles are the parameter's, not the geometric ones.
    Path ellipse;
    ellipse.arc({8, 8}, 8, 3, 0, 2 * std::numbers::pi);
    ellipse.close();
    painter_->fill(ellipse, FillRule::Winding, Brush{Ink{kRed}});
    EXPECT_EQ(at(8, 8), kRed);
    EXPECT_EQ(at(1, 8), kRed);
    EXPECT_EQ(at(8, 3), kWhite);
    EXPECT_EQ(at(8, 12), kWhite);
}

TEST_F(GdiplusPainterTest, ImagesStretchAndMirror) {
    // Red, green / blue, white; 0xAARRGGBB.
    const std::uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const forms::painter::Image image{2, 2, pixels};
    const struct {
        double x, y, width, height;
        Colour top_left, top_right, bottom_left;
    } cases[] = {
        {0, 0, 16, 16, kRed, {0, 255, 0}, {0, 0, 255}},
        {16, 0, -16, 16, {0, 255, 0}, kRed, kWhite},
        {0, 16, 16, -16, {0, 0, 255}, kWhite, kRed},
    };
    for (const auto& c : cases) {
        reset(16);
        ASSERT_TRUE(painter_->image(image, c.x, c.y, c.width, c.height, Blend::Over));
        EXPECT_EQ(at(3, 3), c.top_left) << c.width << " x " << c.height;
        EXPECT_EQ(at(12, 3), c.top_right) << c.width << " x " << c.height;
        EXPECT_EQ(at(3, 12), c.bottom_left) << c.width << " x " << c.height;
    }
}

TEST_F(GdiplusPainterTest, TextIsMeasuredAndDrawnOnItsBaseline) {
    reset(64);
    const forms::painter::Font font{.family = "DejaVu Sans", .size = 20};
    const auto extent = painter_->measure("Wide", font);
    ASSERT_TRUE(extent.has_value());
    EXPECT_GT(extent->width, 20);
    EXPECT_GT(extent->ascent, 10);
    const auto shorter = painter_->measure("W", font);
    ASSERT_TRUE(shorter.has_value());
    EXPECT_LT(shorter->width, extent->width);
    painter_->text({.utf8 = "Wide", .origin = {4, 40}}, font, Ink{kBlack});
    // Ink above the baseline, none below the descent.
    int above = 0, below = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (at(x, y) == kWhite) continue;
            if (y < 40) ++above;
            if (y > 40 + extent->descent + 1) ++below;
        }
    }
    EXPECT_GT(above, 20);
    EXPECT_EQ(below, 0);
}

}  // namespace
