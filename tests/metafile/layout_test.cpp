// META_SETLAYOUT: a right-to-left layout mirrors what follows across the picture, bitmaps too
// unless their orientation is to be kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"
#include "pixels.h"
#include "wmf_writer.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// A 2 x 1 bitmap, red then green, stored bottom-up with its rows padded to 4 bytes.
const DibFields kRedGreen{
    .width = 2, .height = 1, .bits = 24, .data = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};

TEST(MetafileLayout, RightToLeftMirrorsShapesAndBitmaps) {
    struct Case {
        const char* name;
        int layout;
        std::vector<Expect> expected;
    };
    // On a 40 x 20 picture: a blue box over the left quarter, the bitmap over the left half
    // of the lower row.
    const std::vector<Case> cases = {
        {"left to right",
         0,
         {is(5, 5, kBlue), clear(35, 5), is(5, 15, kRed), is(15, 15, kGreen), clear(35, 15)}},
        {"right to left",
         kLayoutRtl,
         {clear(5, 5), is(35, 5, kBlue), is(35, 15, kRed), is(25, 15, kGreen), clear(5, 15)}},
        {"right to left, bitmaps kept the right way round",
         kLayoutRtl | kLayoutBitmapOrientationPreserved,
         {clear(5, 5), is(35, 5, kBlue), is(25, 15, kRed), is(35, 15, kGreen), clear(5, 15)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w;
        w.placeable(0, 0, 40, 20)
            .layout(c.layout)
            .use_pen(kPsNull, 0, 0)
            .use_brush(kBsSolid, rgb(0, 0, 255))
            .rectangle(0, 0, 10, 10)
            .stretch_dib(kSrcCopy, {0, 0, 2, 1}, {0, 10, 20, 10}, dib_bytes(kRedGreen));
        PlayResult result;
        const auto surface = render(read(w.bytes(), Strictness::Strict), 40, 20, &result);
        EXPECT_TRUE(result.skipped.empty());
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        for (const Expect& e : c.expected) check_pixel(surface.get(), e);
    }
}

// Right to left, a text aligned to its left reference point runs leftwards from it, as one
// aligned right would left to right.
TEST(MetafileLayout, RightToLeftTextEndsAtItsLeftReferencePoint) {
    const auto drawn = [](int layout, int align) {
        WmfWriter w;
        w.placeable(0, 0, 200, 40).layout(layout).record(kSetTextAlign, {word(align)});
        w.use_font(FontFields{.height = -20}).bk_mode(1).text_out(150, 5, "HHH");
        const auto surface = render(read(w.bytes(), Strictness::Strict), 200, 40);
        return ink_box(surface.get(), 0x000000);
    };
    const InkBox rtl_left = drawn(kLayoutRtl, 0);
    const InkBox ltr_right = drawn(0, 2);
    ASSERT_FALSE(rtl_left.empty());
    ASSERT_FALSE(ltr_right.empty());
    // 150 from the left is 50 from the right once mirrored; the text ends there.
    EXPECT_NEAR(rtl_left.right, 50, 3);
    EXPECT_NEAR(ltr_right.right, 150, 3);
    EXPECT_EQ(rtl_left.width(), ltr_right.width());
}

}  // namespace
