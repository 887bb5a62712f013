// The painter: the lengths of paths (which bound how many dashes a line may have), arcs turning
// either way, clips with save and restore, what it has drawn read back, and a painter whose
// surface has failed.
#include "forms/painter/painter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "forms/painter_cairo/cairo_painter.h"
#include "pixels.h"

namespace {

using namespace forms::painter;
using namespace wmf_test;

constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
const Brush red{.ink = {Colour{255, 0, 0}}};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// A transparent 20 x 20 surface and a painter on it.
struct Canvas {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface{
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20)};
    std::unique_ptr<cairo_t, ContextDeleter> cr{cairo_create(surface.get())};
    CairoPainter painter{cr.get()};
};

TEST(PainterPath, LengthIsWhatAStrokeTraces) {
    const struct {
        const char* name;
        void (*build)(Path&);
        double length;
    } cases[] = {
        {"empty", [](Path&) {}, 0},
        {"open polyline",
         [](Path& p) {
             p.polyline(std::vector<Point>{{0, 0}, {3, 4}, {3, 10}});
         },
         11},
        {"closed rectangle", [](Path& p) { p.rectangle(1, 1, 4, 2); }, 12},
        {"two sub-paths",
         [](Path& p) {
             p.move_to({0, 0});
             p.line_to({5, 0});
             p.move_to({0, 10});
             p.line_to({0, 13});
         },
         8},
        {"whole circle",
         [](Path& p) {
             p.arc({50, 50}, 10, 10, 0, 2 * kPi);
         },
         2 * kPi * 10},
        {"clockwise quarter from the current point",
         [](Path& p) {
             p.move_to({0, 0});
             p.arc({0, 0}, 10, 10, 0, kPi / 2);
         },
         10 + kPi * 5},
        {"after a new sub-path the arc is not joined",
         [](Path& p) {
             p.move_to({0, 0});
             p.new_sub_path();
             p.arc({0, 0}, 10, 10, 0, kPi / 2);
         },
         kPi * 5},
        {"anticlockwise from 0 to a quarter goes three quarters round",
         [](Path& p) {
             p.arc({0, 0}, 10, 10, 0, kPi / 2, Path::Turn::Anticlockwise);
         },
         kPi * 15},
        {"clockwise to an angle below the start goes on round",
         [](Path& p) {
             p.arc({0, 0}, 10, 10, kPi / 2, 0);
         },
         kPi * 15},
        {"closing an arc adds its chord",
         [](Path& p) {
             p.arc({0, 0}, 10, 10, 0, kPi / 2);
             p.close();
         },
         kPi * 5 + 10 * std::sqrt(2.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Path path;
        c.build(path);
        // Arcs are measured on chords, a little short of the curve.
        EXPECT_NEAR(path.length(), c.length, c.length * 0.01 + 1e-9);
    }
}

// A quarter of a circle filled with its centre: clockwise on the screen (y down) it covers the
// lower right quarter, anticlockwise the other three.
TEST(CairoPainter, ArcsTurnAsTold) {
    for (const Path::Turn turn : {Path::Turn::Clockwise, Path::Turn::Anticlockwise}) {
        const bool clockwise = turn == Path::Turn::Clockwise;
        SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
        Canvas canvas;
        Path pie;
        pie.move_to({10, 10});
        pie.arc({10, 10}, 9, 9, 0, kPi / 2, turn);
        pie.close();
        canvas.painter.fill(pie, FillRule::Winding, red);
        const auto inside = [&](int x, int y) { return is(x, y, kRed); };
        check_pixel(canvas.surface.get(), clockwise ? inside(14, 14) : clear(14, 14));
        for (const auto& [x, y] : {std::pair{5, 5}, {14, 5}, {5, 14}}) {
            check_pixel(canvas.surface.get(), clockwise ? clear(x, y) : inside(x, y));
        }
    }
}

// Painting reaches only inside the clip; restore brings back the clip saved before it.
TEST(CairoPainter, ClipsUntilRestored) {
    Canvas canvas;
    Path left;
    left.rectangle(0, 0, 10, 20);
    canvas.painter.save();
    canvas.painter.clip(left, FillRule::Winding);
    canvas.painter.paint(Ink{Colour{0, 0, 255}});
    canvas.painter.restore();
    check_pixel(canvas.surface.get(), is(5, 5, kBlue));
    check_pixel(canvas.surface.get(), clear(15, 5));
    Path right;
    right.rectangle(10, 0, 10, 20);
    canvas.painter.fill(right, FillRule::Winding, red);
    check_pixel(canvas.surface.get(), is(15, 5, kRed));
    check_pixel(canvas.surface.get(), is(5, 5, kBlue));
}

// Both fill rules, with a hatch over an opaque background; the hatch's tile starts at the
// painter's origin.
TEST(CairoPainter, FillsByRuleWithHatchAndBackground) {
    for (const FillRule rule : {FillRule::EvenOdd, FillRule::Winding}) {
        SCOPED_TRACE(rule == FillRule::Winding ? "winding" : "even-odd");
        Canvas canvas;
        Path rings;
        rings.rectangle(0, 0, 16, 16);
        rings.rectangle(4, 4, 8, 8);  // the same way round: a hole only by the even-odd rule
        canvas.painter.fill(rings, rule,
                            Brush{.ink = {Colour{0, 0, 255}},
                                  .hatch = Hatch::Horizontal,
                                  .background = Ink{Colour{255, 0, 0}}});
        check_pixel(canvas.surface.get(), is(2, 7, kBlue));  // the tile's last row
        check_pixel(canvas.surface.get(), is(2, 6, kRed));
        check_pixel(canvas.surface.get(), rule == FillRule::Winding ? is(8, 6, kRed) : clear(8, 6));
        check_pixel(canvas.surface.get(), clear(17, 17));
    }
}

TEST(CairoPainter, ReportsAFailedSurface) {
    Canvas good;
    EXPECT_EQ(good.painter.failure(), std::nullopt);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> broken(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1));
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(broken.get()));
    const CairoPainter painter(cr.get());
    ASSERT_NE(painter.failure(), std::nullopt);
    EXPECT_NE(painter.failure()->find("invalid"), std::string::npos) << *painter.failure();
}

// What was drawn comes back as colours, not premultiplied, in the painter's coordinates, with
// transparency beyond the surface; a scaled user space, whose pixels are not the surface's,
// reads nothing.
TEST(CairoPainter, ReadsBackWhatItDrew) {
    Canvas canvas;
    Path square;
    square.rectangle(2, 2, 4, 4);
    canvas.painter.fill(square, FillRule::Winding, red);
    cairo_translate(canvas.cr.get(), 10, 0);
    Path half;
    half.rectangle(0, 0, 10, 5);
    canvas.painter.fill(half, FillRule::Winding, Brush{.ink = {Colour{0, 0, 255}}});
    cairo_set_source_rgba(canvas.cr.get(), 0, 1, 0, 0.5);
    cairo_rectangle(canvas.cr.get(), 0, 10, 2, 2);
    cairo_fill(canvas.cr.get());
    // From user (-10, 0): the red square, then the blue band at user (0, 0), and half green.
    const auto back = canvas.painter.read_back(-10, 0, 12, 12);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 12);
    ASSERT_EQ(back->height, 12);
    ASSERT_EQ(back->pixels.size(), 144u);
    const auto at = [&](int x, int y) {
        return back->pixels[static_cast<std::size_t>(y) * 12 + x];
    };
    EXPECT_EQ(at(3, 3), 0xFFFF0000u);
    EXPECT_EQ(at(10, 1), 0xFF0000FFu);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(10, 10) >> 24, 0x80u);
    EXPECT_EQ(at(10, 10) & 0x00FFFFFFu, 0x0000FF00u);
    // Past the surface's right edge (x 20 and on) nothing is there.
    const auto beyond = canvas.painter.read_back(8, 0, 4, 1);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->pixels[1], 0xFF000000u | 0x0000FFu);  // surface x 19: the blue
    EXPECT_EQ(beyond->pixels[2], 0u);
    cairo_scale(canvas.cr.get(), 2, 2);
    EXPECT_FALSE(canvas.painter.read_back(0, 0, 2, 2));
}

}  // namespace
