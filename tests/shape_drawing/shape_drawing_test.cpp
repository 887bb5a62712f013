// The shape control's drawing on pixels: each outline's place and corners, and every shape with
// every fill style, border style and back style.
#include "forms/shape_drawing/shape_drawing.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/painter_cairo/cairo_painter.h"
#include "pixels.h"

namespace {

using forms::shape_drawing::draw_shape;
using forms::shape_drawing::fill_from_code;
using forms::shape_drawing::outline_from_code;
using forms::shape_drawing::ShapeLook;
using namespace wmf_test;

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
// Wider than high, so that squares and circles stand centred between clear margins, and a
// multiple of the hatch pitch high.
constexpr int kWidth = 40, kHeight = 24;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The shape drawn on a transparent surface: red interior, blue fill, green border.
Surface drawn(int shape, int fill_style, int border_style, int back_style) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    cairo_t* cr = cairo_create(surface.get());
    forms::painter::CairoPainter painter(cr);
    using forms::painter::Colour;
    const ShapeLook look{
        .outline = outline_from_code(shape),
        .back = back_style != 0 ? std::optional<Colour>(Colour{255, 0, 0}) : std::nullopt,
        .fill = fill_from_code(fill_style, {0, 0, 255}),
        .border = border_style != 0 ? std::optional<Colour>(Colour{0, 255, 0}) : std::nullopt};
    draw_shape(painter, look, kWidth, kHeight);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

const char* const kShapeNames[] = {"rectangle",         "square",        "oval", "circle",
                                   "rounded rectangle", "rounded square"};

// Each outline with an opaque interior and a border: where its edges, corners and margins lie.
// The outline's pixels lie just inside the rectangle; the square ones stand centred in it (24
// pixels from x = 8); the rounded corners have a radius of a sixth of the shorter side.
TEST(ShapeDrawing, EachShapeHasItsOutline) {
    const std::vector<std::vector<Expect>> expected = {
        // rectangle: the whole rectangle, its border on the outermost pixels
        {is(0, 0, kGreen), is(39, 23, kGreen), is(0, 12, kGreen), is(20, 0, kGreen), is(1, 1, kRed),
         is(38, 22, kRed), is(20, 12, kRed)},
        // square
        {clear(7, 12), clear(32, 12), clear(2, 2), is(8, 0, kGreen), is(31, 23, kGreen),
         is(8, 12, kGreen), is(9, 1, kRed), is(30, 22, kRed)},
        // oval: touching all four sides, clear in the corners
        {clear(0, 0), clear(1, 1), clear(39, 23), touched(0, 12, kGreen), touched(20, 0, kGreen),
         touched(39, 11, kGreen), touched(20, 23, kGreen), is(20, 12, kRed), is(3, 12, kRed)},
        // circle
        {clear(7, 12), clear(9, 1), clear(32, 12), touched(8, 12, kGreen), touched(20, 0, kGreen),
         touched(20, 23, kGreen), is(20, 12, kRed), is(11, 12, kRed)},
        // rounded rectangle: straight edges, corners of radius 23 / 6
        {clear(0, 0), clear(39, 0), clear(0, 23), clear(39, 23), touched(1, 1, kGreen),
         touched(38, 22, kGreen), is(2, 2, kRed), is(37, 21, kRed), is(0, 12, kGreen),
         is(20, 0, kGreen), is(5, 0, kGreen)},
        // rounded square
        {clear(7, 12), clear(8, 0), clear(31, 23), touched(9, 1, kGreen), touched(30, 22, kGreen),
         is(10, 2, kRed), is(29, 21, kRed), is(8, 12, kGreen), is(20, 0, kGreen)},
    };
    for (int shape = 0; shape < 6; ++shape) {
        SCOPED_TRACE(kShapeNames[shape]);
        const Surface s = drawn(shape, 1, 1, 1);
        for (const Expect& e : expected[shape]) check_pixel(s.get(), e);
    }
}

// Whether a pixel lies on one of the fill style's lines (Some), well clear of them (None), or
// beside a diagonal line where it is partly covered (Partly). The lines are one pixel wide and
// eight apart across the whole rectangle: horizontal along rows 0, 8, 16; vertical along columns
// 0, 8, 16, ...; upward diagonals through the pixels whose x + y + 1 is a multiple of 8,
// downward ones through those whose x - y is (the rectangle is a multiple of 8 high).
enum class Cover { None, Partly, Full, Some };

Cover hatch_cover(int style, int x, int y) {
    const bool row = y % 8 == 0, column = x % 8 == 0;
    const auto diagonal = [](int along) {
        const int m = ((along % 8) + 8) % 8;
        if (m == 0) return Cover::Some;
        return m == 1 || m == 7 ? Cover::Partly : Cover::None;
    };
    const auto either = [](Cover a, Cover b) {
        if (a == Cover::Some || b == Cover::Some) return Cover::Some;
        if (a == Cover::Partly || b == Cover::Partly) return Cover::Partly;
        return Cover::None;
    };
    switch (style) {
        case 0:
            return Cover::Full;
        case 2:
            return row ? Cover::Full : Cover::None;
        case 3:
            return column ? Cover::Full : Cover::None;
        case 4:
            return diagonal(x + y + 1);
        case 5:
            return diagonal(x - y);
        case 6:
            return row || column ? Cover::Full : Cover::None;
        case 7:
            return either(diagonal(x + y + 1), diagonal(x - y));
        default:
            return Cover::None;
    }
}

struct Probe {
    int x, y;
};

// A point on each shape's outline.
const Probe kEdge[] = {{0, 12}, {8, 12}, {0, 12}, {8, 12}, {0, 12}, {8, 12}};

// Every shape with every fill style, border style and back style: the middle shows the fill
// pattern over the interior (red) or over nothing, the outline shows the border (green) where
// there is one. A hatched shape shows no outline: its hatch is the last thing drawn.
TEST(ShapeDrawing, EveryShapeFillStyleBorderStyleAndBackStyle) {
    for (int shape = 0; shape < 6; ++shape) {
        for (int fill_style = 0; fill_style < 8; ++fill_style) {
            for (int border_style : {0, 1, 3}) {
                for (int back_style : {0, 1}) {
                    SCOPED_TRACE(std::string(kShapeNames[shape]) + ", fill style " +
                                 std::to_string(fill_style) + ", border style " +
                                 std::to_string(border_style) + ", back style " +
                                 std::to_string(back_style));
                    const Surface s = drawn(shape, fill_style, border_style, back_style);
                    // The middle, well inside every outline.
                    for (int y = 7; y <= 16; ++y) {
                        for (int x = 14; x <= 25; ++x) {
                            switch (hatch_cover(fill_style, x, y)) {
                                case Cover::Full:
                                    check_pixel(s.get(), is(x, y, kBlue));
                                    break;
                                case Cover::Some:
                                    check_pixel(s.get(), touched(x, y, kBlue));
                                    break;
                                case Cover::None:
                                    check_pixel(s.get(), back_style ? is(x, y, kRed) : clear(x, y));
                                    break;
                                case Cover::Partly:
                                    break;
                            }
                        }
                    }
                    const Probe edge = kEdge[shape];
                    const bool outlined = border_style != 0 && (fill_style == 0 || fill_style == 1);
                    const std::uint32_t p = pixel(s.get(), edge.x, edge.y);
                    const int green = alpha_of(p) == 0 ? 0 : ((p >> 8) & 0xFF) * 255 / alpha_of(p);
                    if (outlined) {
                        check_pixel(s.get(), touched(edge.x, edge.y, kGreen));
                    } else {
                        EXPECT_LT(green, 0x40)
                            << "a border at (" << edge.x << ", " << edge.y << "): " << hex(p);
                    }
                    // Outside the outline nothing is drawn.
                    if (shape != 0) check_pixel(s.get(), clear(shape % 2 == 1 ? 2 : 0, 0));
                }
            }
        }
    }
}

}  // namespace
