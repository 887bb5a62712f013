// Reading and checking pixels of rendered pictures in tests.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace wmf_test {

// Premultiplied 0xAARRGGBB, as Cairo stores ARGB32.
inline std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t value;
    std::memcpy(&value, row + 4 * x, 4);
    return value;
}

inline int alpha_of(std::uint32_t p) { return static_cast<int>(p >> 24); }

enum class Want { Exactly, Clear, Touched };

// An expected pixel: exactly an opaque 0xRRGGBB colour, fully transparent, or at least a
// quarter covered by the colour (for anti-aliased edges of thin lines).
struct Expect {
    int x;
    int y;
    Want want;
    std::uint32_t rgb = 0;
};
inline Expect is(int x, int y, std::uint32_t rgb) { return {x, y, Want::Exactly, rgb}; }
inline Expect clear(int x, int y) { return {x, y, Want::Clear}; }
inline Expect touched(int x, int y, std::uint32_t rgb) { return {x, y, Want::Touched, rgb}; }

inline std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

inline void check_pixel(cairo_surface_t* surface, const Expect& e) {
    const std::uint32_t p = pixel(surface, e.x, e.y);
    const std::string where =
        "pixel (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ") is " + hex(p);
    switch (e.want) {
        case Want::Exactly:
            EXPECT_EQ(p, 0xFF000000u | e.rgb) << where;
            break;
        case Want::Clear:
            EXPECT_EQ(alpha_of(p), 0) << where;
            break;
        case Want::Touched: {
            const int a = alpha_of(p);
            EXPECT_GE(a, 0x40) << where;
            if (a == 0) break;
            for (int shift : {16, 8, 0}) {
                const int channel = static_cast<int>((p >> shift) & 0xFF) * 255 / a;
                const int wanted = static_cast<int>((e.rgb >> shift) & 0xFF);
                EXPECT_LE(std::abs(channel - wanted), 0x30) << where;
            }
            break;
        }
    }
}

// The box of the pixels at least half covered by a colour near `rgb` (each channel within
// 0x30): left, top, right, bottom, inclusive; all -1 when there are none.
struct InkBox {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool empty() const { return left < 0; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : bottom - top + 1; }
};

inline InkBox ink_box(cairo_surface_t* surface, std::uint32_t rgb) {
    InkBox box;
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(surface, x, y);
            const int a = alpha_of(p);
            if (a < 0x80) continue;
            bool near = true;
            for (int shift : {16, 8, 0}) {
                const int channel = static_cast<int>((p >> shift) & 0xFF) * 255 / a;
                near = near && std::abs(channel - static_cast<int>((rgb >> shift) & 0xFF)) <= 0x30;
            }
            if (!near) continue;
            if (box.empty()) box = {x, y, x, y};
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y)};
        }
    }
    return box;
}

}  // namespace wmf_test
