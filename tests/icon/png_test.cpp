// The desktop PNGs written by ico2png at build time show the icon's pixels exactly.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "grid.h"

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// Colours of the standard palette that the grids use, as 0xRRGGBB.
std::uint32_t standard_colour(int index) {
    switch (index) {
        case 0:
            return 0x000000;
        case 7:
            return 0xC0C0C0;
        case 8:
            return 0x808080;
        case 14:
            return 0x00FFFF;
        case 15:
            return 0xFFFFFF;
        default:
            return 0xDEADBEEF;  // not used by the drawing
    }
}

// Sizes the icon lacks are its pixels enlarged by a whole factor: every pixel of the grid
// becomes a factor-by-factor block, with no blending between neighbours.
TEST(IconPng, EachSizeMatchesItsColourGrid) {
    struct Case {
        int size;
        const char* grid_name;
        int factor;
    };
    const std::array<Case, 6> sizes = {{{16, "sample-16x16-4bit.txt", 1},
                                        {32, "sample-32x32-4bit.txt", 1},
                                        {48, "sample-16x16-4bit.txt", 3},
                                        {64, "sample-32x32-4bit.txt", 2},
                                        {128, "sample-32x32-4bit.txt", 4},
                                        {256, "sample-32x32-4bit.txt", 8}}};
    for (const auto& [size, grid_name, factor] : sizes) {
        SCOPED_TRACE(std::to_string(size) + " from " + grid_name);
        const icon_test::Grid grid =
            icon_test::read_grid(std::string(ICON_GRID_DIR) + "/" + grid_name);
        const std::string png = std::string(ICON_PNG_DIR) + "/" + std::to_string(size) + "x" +
                                std::to_string(size) + "/sample.png";
        std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
            cairo_image_surface_create_from_png(png.c_str()));
        ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS) << png;
        ASSERT_EQ(cairo_image_surface_get_width(surface.get()), size);
        ASSERT_EQ(cairo_image_surface_get_height(surface.get()), size);
        ASSERT_EQ(cairo_image_surface_get_format(surface.get()), CAIRO_FORMAT_ARGB32);
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < size; ++x) {
                // Opaque or fully transparent only, so premultiplying changes nothing.
                const int gx = x / factor, gy = y / factor;
                const std::uint32_t expected =
                    grid.transparent(gx, gy) ? 0 : 0xFF000000 | standard_colour(grid.index(gx, gy));
                ASSERT_EQ(row[x], expected) << "pixel " << x << ", " << y;
            }
        }
    }
}

}  // namespace
