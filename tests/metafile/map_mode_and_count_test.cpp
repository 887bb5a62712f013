// Two things of a metafile that only its pixels and its reader's warnings show: a picture in
// twips (1440 to the inch, y upwards) drawn the right way up, and the offset a poly-polygon's
// impossible polygon count is told at. The bytes are written out by hand here, word by word.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"
#include "pixels.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;

constexpr std::uint32_t kBlue = 0x0000FF;

// A standard (not placeable) metafile of these records, each a function and its parameter
// words, with the end record after them. The records start at byte 18.
std::vector<std::uint8_t> metafile(
    std::initializer_list<std::pair<std::uint16_t, std::vector<std::uint16_t>>> records,
    std::uint16_t objects = 2) {
    std::vector<std::uint16_t> body;
    std::uint32_t largest = 3;
    for (const auto& [function, params] : records) {
        const auto size = static_cast<std::uint32_t>(3 + params.size());
        largest = std::max(largest, size);
        body.insert(body.end(), {static_cast<std::uint16_t>(size & 0xFFFF),
                                 static_cast<std::uint16_t>(size >> 16), function});
        body.insert(body.end(), params.begin(), params.end());
    }
    body.insert(body.end(), {3, 0, 0});
    const auto total = static_cast<std::uint32_t>(9 + body.size());
    std::vector<std::uint16_t> words = {1,
                                        9,
                                        0x0300,
                                        static_cast<std::uint16_t>(total & 0xFFFF),
                                        static_cast<std::uint16_t>(total >> 16),
                                        objects,
                                        static_cast<std::uint16_t>(largest & 0xFFFF),
                                        static_cast<std::uint16_t>(largest >> 16),
                                        0};
    words.insert(words.end(), body.begin(), body.end());
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

std::uint16_t word(int v) { return static_cast<std::uint16_t>(v); }

constexpr std::uint16_t kSetMapMode = 0x0103, kSetWindowExt = 0x020C, kCreatePen = 0x02FA,
                        kCreateBrush = 0x02FC, kSelectObject = 0x012D, kRectangle = 0x041B,
                        kPolyPolygon = 0x0538;

// In a metric mode the logical y axis points up: a rectangle below the window's origin, from
// y = -40 to y = -20 of a 40 x 40 window, is the lower half of the picture.
TEST(MetafileMapModes, EachMetricModeDrawsTheRightWayUp) {
    const struct {
        const char* name;
        std::uint16_t mode;
    } modes[] = {{"low metric", 2},
                 {"high metric", 3},
                 {"low English", 4},
                 {"high English", 5},
                 {"twips", 6}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        const auto bytes = metafile({
            {kSetMapMode, {m.mode}},
            {kSetWindowExt, {40, 40}},
            {kCreatePen, {5, 0, 0, 0, 0}},  // a null pen
            {kSelectObject, {0}},
            {kCreateBrush, {0, 0, 0x00FF, 0}},  // solid blue
            {kSelectObject, {1}},
            {kRectangle, {word(-20), 40, word(-40), 0}},  // bottom, right, top, left
        });
        const SurfacePtr surface = render(read(bytes, Strictness::Strict), 40, 40);
        for (const Expect& e : {is(20, 30, kBlue), is(5, 38, kBlue), clear(20, 10), clear(5, 1)}) {
            check_pixel(surface.get(), e);
        }
    }
}

// The polygon count needs two bytes of sizes for each polygon: a count that the record's bytes
// could hold but not its sizes is told at the count (byte 24), not where the sizes run out.
TEST(MetafilePolyPolygon, ACountTheSizesCannotFitIsToldAtTheCount) {
    // Six bytes follow the count: room for a count of three, not four.
    const auto bytes = metafile({{kPolyPolygon, {4, 1, 1, 1}}}, 0);
    const Metafile lenient = read(bytes, Strictness::Lenient);
    ASSERT_EQ(lenient.warnings.size(), 1u);
    EXPECT_EQ(lenient.warnings[0].offset, 24u) << lenient.warnings[0].message;
    EXPECT_NE(lenient.warnings[0].message.find("polygon count 4 does not fit"), std::string::npos)
        << lenient.warnings[0].message;
    try {
        read(bytes, Strictness::Strict);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.offset(), 24u) << e.what();
    }
    // Three fit: the sizes are read and the points are found missing.
    const Metafile three = read(metafile({{kPolyPolygon, {3, 1, 1, 1}}}, 0), Strictness::Lenient);
    ASSERT_EQ(three.warnings.size(), 1u);
    EXPECT_EQ(three.warnings[0].message.find("polygon count"), std::string::npos)
        << three.warnings[0].message;
}

}  // namespace
