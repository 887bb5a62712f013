// How each cap ends a thick line, on pixels: flat at the end point, square half the width past
// it, round in a half disc about it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

#include "forms/painter/painter.h"
#include "forms/painter_cairo/cairo_painter.h"
#include "pixels.h"

namespace {

using namespace forms::painter;
using namespace wmf_test;

constexpr std::uint32_t kRed = 0xFF0000;

TEST(PainterLineEnds, EachCapEndsAThickLineItsOwnWay) {
    // A line 8 pixels wide from (5, 10) to (13, 10): the cap's four pixels past the end, and the
    // corner that a square cap fills and a round one leaves out.
    const struct {
        const char* name;
        LineCap cap;
        std::vector<Expect> pixels;
    } cases[] = {
        {"flat", LineCap::Flat, {is(9, 10, kRed), is(12, 10, kRed), clear(14, 10), clear(16, 13)}},
        {"square",
         LineCap::Square,
         {is(9, 10, kRed), is(15, 10, kRed), is(16, 10, kRed), is(16, 13, kRed), is(16, 6, kRed),
          clear(17, 10)}},
        {"round",
         LineCap::Round,
         {is(9, 10, kRed), is(15, 10, kRed), touched(16, 9, kRed), clear(16, 13), clear(16, 6),
          clear(17, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20), cairo_surface_destroy);
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                              cairo_destroy);
        CairoPainter painter(cr.get());
        Path line;
        line.move_to({5, 10});
        line.line_to({13, 10});
        painter.stroke(line, Pen{.ink = {Colour{255, 0, 0}}, .width = 8, .cap = c.cap});
        for (const Expect& e : c.pixels) check_pixel(surface.get(), e);
    }
}

}  // namespace
