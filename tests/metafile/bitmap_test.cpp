// Bitmaps in metafiles: each pixel format and encoding a DIB may have, each record that carries
// one, the raster operations, pattern brushes, and the reader's checks of every size.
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
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// Every case draws a 2 x 2 bitmap onto a 2 x 2 unit picture rendered at 40 x 40: each of its
// pixels is a 20-pixel square, checked at its centre.
WmfWriter two_by_two() { return WmfWriter().placeable(0, 0, 2, 2); }

struct Quadrants {
    std::uint32_t top_left, top_right, bottom_left, bottom_right;
};
constexpr Quadrants kFour{kRed, kGreen, kBlue, kWhite};

void expect_quadrants(const WmfWriter& w, const Quadrants& q) {
    PlayResult result;
    const auto surface = render(read(w.bytes(), Strictness::Strict), 40, 40, &result);
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    EXPECT_TRUE(result.skipped.empty());
    check_pixel(surface.get(), is(10, 10, q.top_left));
    check_pixel(surface.get(), is(30, 10, q.top_right));
    check_pixel(surface.get(), is(10, 30, q.bottom_left));
    check_pixel(surface.get(), is(30, 30, q.bottom_right));
}

const std::vector<std::uint32_t> kPalette{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
// Red, green over blue, white: rows as stored, the bottom one first.
const DibFields k24{.bits = 24,
                    .data = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};

TEST(MetafileBitmap, DecodesEachPixelFormat) {
    struct Case {
        const char* name;
        DibFields dib;
        Quadrants expected;
    };
    const std::vector<Case> cases = {
        {"24 bits", k24, kFour},
        {"24 bits top-down",
         {.height = -2,
          .bits = 24,
          .data = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}},
         kFour},
        {"24 bits under the old core header", {.bits = 24, .data = k24.data, .core = true}, kFour},
        {"32 bits",
         {.bits = 32, .data = {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0}},
         kFour},
        {"32 bits with bit fields",
         {.bits = 32,
          .compression = 3,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
          .data = {0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0}},
         kFour},
        {"32 bits with masks of all 32 bits",
         {.bits = 32,
          .compression = 3,
          .masks = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
          .data = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
         {kBlack, kWhite, kWhite, kBlack}},
        {"16 bits, 5-5-5", {.bits = 16, .data = {0x1F, 0, 0xFF, 0x7F, 0, 0x7C, 0xE0, 0x03}}, kFour},
        {"16 bits with 5-6-5 bit fields",
         {.bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .data = {0x1F, 0, 0xFF, 0xFF, 0, 0xF8, 0xE0, 0x07}},
         kFour},
        {"8 bits", {.bits = 8, .palette = kPalette, .data = {2, 3, 0, 0, 0, 1, 0, 0}}, kFour},
        {"4 bits", {.bits = 4, .palette = kPalette, .data = {0x23, 0, 0, 0, 0x01, 0, 0, 0}}, kFour},
        {"1 bit",
         {.bits = 1, .palette = {0xFF0000, 0x0000FF}, .data = {0x80, 0, 0, 0, 0x40, 0, 0, 0}},
         {kRed, kBlue, kBlue, kRed}},
        {"RLE8 runs",
         {.bits = 8,
          .compression = 1,
          .palette = kPalette,
          .data = {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1}},
         kFour},
        {"RLE8 literal bytes, the one past the edge dropped",
         {.bits = 8,
          .compression = 1,
          .palette = kPalette,
          .data = {0, 3, 2, 3, 3, 0, 0, 0, 1, 0, 1, 1, 0, 1}},
         kFour},
        {"RLE4 runs",
         {.bits = 4, .compression = 2, .palette = kPalette, .data = {2, 0x23, 0, 0, 2, 0x01, 0, 1}},
         kFour},
        // A literal is padded to a whole 16-bit word by its bytes, not by its pixels: six
        // pixels take three bytes and one of padding. Only the left quarter of this wider bitmap
        // is drawn.
        {"RLE4 literal of six pixels, padded",
         {.width = 8,
          .bits = 4,
          .compression = 2,
          .palette = kPalette,
          .data = {0, 6, 0x23, 0x01, 0x23, 0, 0, 0, 2, 0x01, 0, 1}},
         kFour},
        {"RLE4 literal of three pixels, two bytes and no padding",
         {.bits = 4,
          .compression = 2,
          .palette = kPalette,
          .data = {0, 3, 0x23, 0x00, 0, 0, 2, 0x01, 0, 1}},
         kFour},
        {"RLE8 jumping over a pixel leaves it black",
         {.bits = 8,
          .compression = 1,
          .palette = kPalette,
          .data = {0, 2, 1, 0, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1}},
         {kRed, kGreen, kBlack, kWhite}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_quadrants(
            two_by_two().stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, dib_bytes(c.dib)),
            c.expected);
    }
}

TEST(MetafileBitmap, DrawsEachBitmapRecord) {
    const auto bits = dib_bytes(k24);
    struct Case {
        const char* name;
        WmfWriter picture;
        Quadrants expected;
    };
    const std::vector<Case> cases = {
        {"META_STRETCHDIB", two_by_two().stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, bits),
         kFour},
        {"META_DIBSTRETCHBLT",
         two_by_two().dib_stretch_blt(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, bits), kFour},
        {"META_DIBBITBLT", two_by_two().dib_bit_blt(kSrcCopy, 0, 0, {0, 0, 2, 2}, bits), kFour},
        {"META_SETDIBTODEV", two_by_two().set_dib_to_dev({0, 0, 2, 2}, bits), kFour},
        {"a negative width mirrors",
         two_by_two().stretch_dib(kSrcCopy, {0, 0, 2, 2}, {2, 0, -2, 2}, bits),
         {kGreen, kRed, kWhite, kBlue}},
        {"a bottom-up source counts its rows from the bottom",
         two_by_two().stretch_dib(kSrcCopy, {0, 0, 1, 1}, {0, 0, 2, 2}, bits),
         {kBlue, kBlue, kBlue, kBlue}},
        {"a top-down source counts them from the top",
         two_by_two().stretch_dib(kSrcCopy, {0, 0, 1, 1}, {0, 0, 2, 2},
                                  dib_bytes({.height = -2,
                                             .bits = 24,
                                             .data = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0,
                                                      0xFF, 0xFF, 0xFF, 0, 0}})),
         {kRed, kRed, kRed, kRed}},
        {"the picture's clip applies",
         two_by_two()
             .intersect_clip(0, 0, 1, 2)
             .stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, bits),
         {kRed, 0, kBlue, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected.top_right == 0) {
            PlayResult result;
            const auto surface = render(read(c.picture.bytes()), 40, 40, &result);
            check_pixel(surface.get(), is(10, 10, c.expected.top_left));
            check_pixel(surface.get(), clear(30, 10));
            check_pixel(surface.get(), is(10, 30, c.expected.bottom_left));
            check_pixel(surface.get(), clear(30, 30));
            continue;
        }
        expect_quadrants(c.picture, c.expected);
    }
}

// A one-colour 2 x 2 bitmap.
std::vector<std::uint8_t> solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return dib_bytes({.bits = 24, .data = {b, g, r, b, g, r, 0, 0, b, g, r, b, g, r, 0, 0}});
}

TEST(MetafileBitmap, RasterOperations) {
    // Each on a yellow picture: what the operation makes of it.
    const auto on_yellow = [] {
        return two_by_two()
            .use_pen(kPsNull, 0, 0)
            .use_brush(kBsSolid, rgb(255, 255, 0))
            .rectangle(0, 0, 3, 3);
    };
    const auto whole = std::array<int, 4>{0, 0, 2, 2};
    struct Case {
        const char* name;
        WmfWriter picture;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"SRCCOPY", on_yellow().stretch_dib(kSrcCopy, whole, whole, solid(0, 0, 255)), kBlue},
        {"SRCAND", on_yellow().stretch_dib(kSrcAnd, whole, whole, solid(255, 0, 255)), kRed},
        {"SRCPAINT", on_yellow().stretch_dib(kSrcPaint, whole, whole, solid(0, 0, 255)), kWhite},
        {"SRCINVERT", on_yellow().stretch_dib(kSrcInvert, whole, whole, solid(255, 255, 255)),
         kBlue},
        {"PATCOPY, with no bitmap",
         on_yellow().use_brush(kBsSolid, rgb(0, 255, 0)).dib_bit_blt(kPatCopy, 0, 0, whole, {}),
         kGreen},
        {"BLACKNESS", on_yellow().dib_bit_blt(kBlackness, 0, 0, whole, {}), kBlack},
        {"WHITENESS", on_yellow().dib_stretch_blt(kWhiteness, whole, whole, {}), kWhite},
        {"DSTINVERT", on_yellow().dib_bit_blt(kDstInvert, 0, 0, whole, {}), kBlue},
        {"META_PATBLT, PATCOPY",
         on_yellow().use_brush(kBsSolid, rgb(0, 255, 0)).pat_blt(kPatCopy, whole), kGreen},
        {"META_PATBLT, BLACKNESS", on_yellow().pat_blt(kBlackness, whole), kBlack},
        {"META_PATBLT, DSTINVERT", on_yellow().pat_blt(kDstInvert, whole), kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayResult result;
        const auto surface = render(read(c.picture.bytes(), Strictness::Strict), 40, 40, &result);
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        check_pixel(surface.get(), is(10, 10, c.expected));
        check_pixel(surface.get(), is(30, 30, c.expected));
    }
    PlayResult result;
    const auto surface =
        render(read(on_yellow().stretch_dib(0x00BB0226, whole, whole, solid(0, 0, 255)).bytes()),
               40, 40, &result);
    check_pixel(surface.get(), is(10, 10, kBlue));
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].message.find("raster operation 0x00BB0226 is drawn as SRCCOPY"),
              std::string::npos);
}

TEST(MetafileBitmap, AReducedBitmapCombinesItsPixelsAsTheStretchModeSays) {
    // Black and three whites onto one pixel.
    const auto four =
        dib_bytes({.width = 4,
                   .height = 1,
                   .bits = 24,
                   .data = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
    struct Case {
        const char* name;
        int mode;  // 0: none set
        std::uint32_t expected;
    };
    for (const Case c :
         {Case{"black on white keeps black", 1, kBlack},
          Case{"white on black keeps white", 2, kWhite},
          Case{"colour on colour keeps one", 3, kWhite}, Case{"halftone averages", 4, 0xBFBFBF},
          Case{"averaged when the file says nothing", 0, 0xBFBFBF}}) {
        SCOPED_TRACE(c.name);
        WmfWriter w;
        w.placeable(0, 0, 1, 1);
        if (c.mode != 0) w.record(kSetStretchBltMode, {static_cast<std::uint16_t>(c.mode)});
        w.stretch_dib(kSrcCopy, {0, 0, 4, 1}, {0, 0, 1, 1}, four);
        PlayResult result;
        const auto surface = render(read(w.bytes(), Strictness::Strict), 1, 1, &result);
        EXPECT_TRUE(result.problems.empty());
        check_pixel(surface.get(), is(0, 0, c.expected));
    }
}

TEST(MetafileBitmap, PatternBrushesTileFromTheOrigin) {
    const auto checker = dib_bytes({.bits = 24,
                                    .data = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0,
                                             0, 0}});  // red, blue over blue, red
    const auto picture = WmfWriter()
                             .placeable(0, 0, 40, 40)
                             .use_pen(kPsNull, 0, 0)
                             .use_pattern_brush(checker)
                             .rectangle(0, 0, 40, 40);
    PlayResult result;
    const auto surface = render(read(picture.bytes(), Strictness::Strict), 40, 40, &result);
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    for (const auto& e : {is(0, 0, kRed), is(1, 0, kBlue), is(0, 1, kBlue), is(1, 1, kRed),
                          is(10, 10, kRed), is(11, 10, kBlue), is(39, 39, kRed)}) {
        check_pixel(surface.get(), e);
    }
}

TEST(MetafileBitmap, DrawsDeviceBitmaps) {
    // One bit: 0 in the text colour (red), 1 in the background colour (blue); rows from the top.
    const auto mono = ddb_bytes(2, 2, 1, 2, {0x40, 0, 0x80, 0});
    const auto colour =
        ddb_bytes(2, 2, 24, 6, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF});
    struct Case {
        const char* name;
        WmfWriter picture;
        Quadrants expected;
    };
    const auto coloured = [] {
        return two_by_two().text_color(rgb(255, 0, 0)).bk_color(rgb(0, 0, 255));
    };
    const std::vector<Case> cases = {
        {"META_BITBLT, one bit",
         coloured().bit_blt(kSrcCopy, 0, 0, {0, 0, 2, 2}, mono),
         {kRed, kBlue, kBlue, kRed}},
        {"META_STRETCHBLT, one bit",
         coloured().stretch_blt(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, mono),
         {kRed, kBlue, kBlue, kRed}},
        {"META_STRETCHBLT, 24 bits",
         two_by_two().stretch_blt(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, colour), kFour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_quadrants(c.picture, c.expected);
    }
}

TEST(MetafileBitmap, AMonochromePatternBrushTakesTheTextAndBackgroundColours) {
    // BS_PATTERN with a one-bit 8 x 8 checker; its table (green, yellow) is not what it draws.
    std::vector<std::uint8_t> rows;
    for (int i = 0; i < 8; ++i)
        rows.insert(rows.end(), {i % 2 == 0 ? std::uint8_t{0xAA} : std::uint8_t{0x55}, 0, 0, 0});
    const auto checker = dib_bytes(
        {.width = 8, .height = 8, .bits = 1, .palette = {0x00FF00, 0xFFFF00}, .data = rows});
    const auto picture = WmfWriter()
                             .placeable(0, 0, 16, 16)
                             .text_color(rgb(255, 0, 0))
                             .bk_color(rgb(0, 0, 255))
                             .use_pen(kPsNull, 0, 0)
                             .use_pattern_brush(checker, 3)
                             .rectangle(0, 0, 16, 16);
    PlayResult result;
    const auto surface = render(read(picture.bytes(), Strictness::Strict), 16, 16, &result);
    EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
    EXPECT_TRUE(result.skipped.empty());
    // The top row is the last stored, 0x55: a 0 bit first, in the text colour.
    for (const auto& e : {is(0, 0, kRed), is(1, 0, kBlue), is(0, 1, kBlue), is(1, 1, kRed),
                          is(8, 8, kRed), is(15, 15, kRed), is(14, 15, kBlue)}) {
        check_pixel(surface.get(), e);
    }
}

// META_CREATEPATTERNBRUSH: an old device bitmap tiled from the origin, one bit in the text and
// background colours, 24 bits as stored.
TEST(MetafileBitmap, ADevicePatternBrushTilesItsBitmap) {
    struct Case {
        const char* name;
        WmfWriter picture;
        std::uint32_t first, second;  // of the pixels (0, 0) and (1, 0), and so on alternately
    };
    const auto on_colours = [] {
        return WmfWriter()
            .placeable(0, 0, 16, 16)
            .text_color(rgb(255, 0, 0))
            .bk_color(rgb(0, 0, 255))
            .use_pen(kPsNull, 0, 0);
    };
    const std::vector<Case> cases = {
        // Rows from the top: 0 1 then 1 0, each padded to a word.
        {"one bit", on_colours().use_device_pattern_brush(2, 2, 1, 2, {0x40, 0, 0x80, 0}), kRed,
         kBlue},
        {"24 bits",
         on_colours().use_device_pattern_brush(
             2, 2, 24, 6, {0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0}),
         kGreen, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = c.picture;
        auto bytes = WmfWriter(picture).rectangle(0, 0, 16, 16).bytes();
        PlayResult result;
        const auto surface = render(read(bytes, Strictness::Strict), 16, 16, &result);
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        EXPECT_TRUE(result.skipped.empty());
        for (const auto& e :
             {is(0, 0, c.first), is(1, 0, c.second), is(0, 1, c.second), is(1, 1, c.first),
              is(8, 8, c.first), is(15, 14, c.second), is(14, 14, c.first)}) {
            check_pixel(surface.get(), e);
        }
    }
}

TEST(MetafileBitmap, ChecksEverySizeBeforeReadingPixels) {
    struct Case {
        const char* name;
        DibFields dib;
        const char* message;
        std::size_t offset;
    };
    // The bitmap starts at byte 46: the header, 18 bytes, the record's six, its fixed 22.
    const std::vector<Case> cases = {
        {"pixels short of the size",
         {.bits = 24, .data = {0, 0, 0, 0, 0, 0, 0, 0}},
         "needs 16 bytes, only 8 are left",
         86},
        {"no such pixel size", {.bits = 7, .data = k24.data}, "bitmap of 7 bits per pixel", 60},
        {"a colour table of more than 256",
         {.bits = 8, .palette = std::vector<std::uint32_t>(300, 0), .data = k24.data},
         "bitmap colour count 300 is more than 256",
         78},
        {"larger than the player takes",
         {.width = 5000, .height = 5000, .bits = 24, .data = k24.data},
         "bitmap of 5000 x 5000 pixels is larger than 4096 x 4096",
         50},
        {"no width", {.width = 0, .bits = 24, .data = k24.data}, "bitmap size 0 x 2", 50},
        {"16 bits under the old core header",
         {.bits = 16, .data = k24.data, .core = true},
         "bitmap under the 12-byte core header cannot have 16 bits per pixel",
         56},
        {"run-length coding with the wrong pixel size",
         {.bits = 24, .compression = 1, .data = k24.data},
         "bitmap compression 1 with 24 bits per pixel",
         62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes =
            WmfWriter().stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, dib_bytes(c.dib)).bytes();
        try {
            read(bytes, Strictness::Strict);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.offset(), c.offset) << e.what();
        }
    }
    // Headers patched after writing: an unknown size, a colour count past the record.
    struct Patch {
        const char* name;
        std::size_t at;  // in the bitmap
        std::uint8_t value;
        const char* message;
        std::size_t offset;
    };
    const std::vector<Patch> patches = {
        {"unknown header size", 0, 20, "bitmap header size 20 is neither 12 nor at least 40", 46},
        {"a colour table past the record", 32, 200,
         "bitmap colour table of 200 entries needs 800 bytes, only 24 are left", 86},
    };
    for (const auto& p : patches) {
        SCOPED_TRACE(p.name);
        auto dib = dib_bytes({.bits = 8, .palette = kPalette, .data = {2, 3, 0, 0, 0, 1, 0, 0}});
        dib[p.at] = p.value;
        try {
            read(WmfWriter().stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, dib).bytes(),
                 Strictness::Strict);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(p.message), std::string::npos) << e.what();
            EXPECT_EQ(e.offset(), p.offset);
        }
    }
}

}  // namespace
