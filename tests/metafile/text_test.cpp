// Text in metafiles: where the player puts it (checked by the box of its ink), how spacing,
// colours, backgrounds and clipping apply, and how a string's bytes are read in each
// character set.
#include "forms/metafile/text.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"
#include "forms/painter_cairo/cairo_painter.h"
#include "forms/typeface/typeface.h"
#include "pixels.h"
#include "wmf_writer.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;

// The k constants are the 0xRRGGBB pixel values the checks look for in the rendered surface; the
// lower-case ones built with rgb() on the next line go into the records. Each name in one set has
// its partner in the other, so a new colour needs both.
constexpr std::uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;
const std::uint32_t blue = rgb(0, 0, 255), red = rgb(255, 0, 0), green = rgb(0, 255, 0);

// 200 x 100 units drawn at 200 x 100 pixels: one unit a pixel. Transparent background, blue
// text in a 30-pixel em.
WmfWriter page(const FontFields& font = {.height = -30}) {
    // Records play in order, so a case that appends its own text_color, bk_mode or window call
    // overrides what is set here. No alignment is set, so text goes down with its top left at the
    // point unless a case asks otherwise.
    return WmfWriter()
        .placeable(0, 0, 200, 100)
        .bk_mode(kTransparent)
        .text_color(blue)
        .use_font(font);
}

// Keeps the pixels together with what the player reported about them, so a test can check both
// from one run.
struct Rendered {
    SurfacePtr surface;
    PlayResult result;
};

// The 200 x 100 pixel size must match the placeable frame in page(): the expected positions in the
// tests are written in units and compared directly with pixels.
Rendered render_page(const WmfWriter& w) {
    Rendered r;
    r.surface = render(read(w.bytes()), 200, 100, &r.result);
    return r;
}

// The face's ascent and descent at the size the pages use, as the painter measures them.
forms::painter::TextExtent face_extent(const char* text = "H") {
    // Measuring paints nothing, so a 1 x 1 surface is enough to give the painter a cairo context.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    forms::painter::CairoPainter painter(cr);
    forms::painter::Font font;
    font.family = forms::typeface::installed_family("Arial");
    // Must stay equal to the em in page()'s default font, or the ascent and descent returned here
    // no longer describe the text the pages draw.
    font.size = 30;
    const auto extent = painter.measure(text, font);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    // An EXPECT rather than an ASSERT, because gtest's fatal assertions need a function returning
    // void. A failed measurement is recorded here and the caller goes on with a zero extent.
    EXPECT_TRUE(extent.has_value());
    return extent.value_or(forms::painter::TextExtent{});
}

// Also checks that the picture played without problems or skipped records, so a test that expects
// a problem has to call render_page() or render() itself. The streamed message is evaluated only
// on failure, so front() is not called on an empty list.
InkBox blue_ink(const WmfWriter& w) {
    const Rendered r = render_page(w);
    EXPECT_TRUE(r.result.problems.empty()) << r.result.problems.front().message;
    EXPECT_TRUE(r.result.skipped.empty());
    return ink_box(r.surface.get(), kBlue);
}

TEST(MetafileText, IsPlacedAsTheAlignmentSays) {
    const auto extent = face_extent();
    const double ascent = extent.ascent, descent = extent.descent;
    struct Case {
        const char* name;
        WmfWriter picture;
        // The checks that capture by reference use ascent and descent from the enclosing test,
        // which outlive the loop that calls them.
        std::function<void(const InkBox&)> check;
    };
    const std::vector<Case> cases = {
        {"left, on the baseline", page().text_align(kTaBaseline).text_out(20, 50, "HH"),
         [](const InkBox& b) {
             // The H has a little blank space before its stem, so its ink may begin up to four
             // pixels after x = 20.
             EXPECT_GE(b.left, 20);
             EXPECT_LE(b.left, 24);
             // The box's bottom is the last inked row, not the edge below it: letters standing on
             // a baseline at y = 50 end at row 49. Other cases add 1 to the bottom to compare it
             // with the baseline itself.
             EXPECT_NEAR(b.bottom, 49.5, 1);
         }},
        {"top: the baseline an ascent below", page().text_out(20, 20, "HH"),
         [&](const InkBox& b) {
             EXPECT_LE(b.left, 24);
             EXPECT_NEAR(b.bottom + 1, 20 + ascent, 1.5);
         }},
        {"bottom: the baseline a descent above",
         page().text_align(kTaBottom).text_out(20, 90, "HH"),
         [&](const InkBox& b) { EXPECT_NEAR(b.bottom + 1, 90 - descent, 1.5); }},
        {"right", page().text_align(kTaBaseline | kTaRight).text_out(180, 50, "HH"),
         [](const InkBox& b) {
             EXPECT_LE(b.right, 179);
             EXPECT_GE(b.right, 175);
         }},
        {"centre", page().text_align(kTaBaseline | kTaCenter).text_out(100, 50, "HH"),
         [](const InkBox& b) { EXPECT_NEAR((b.left + b.right) / 2.0, 100, 1.5); }},
        {"turned a quarter anticlockwise: the baseline runs up from the point",
         page({.height = -30, .escapement = 900}).text_align(kTaBaseline).text_out(50, 90, "HH"),
         [](const InkBox& b) {
             // Escapement is in tenths of a degree, so 900 is a quarter turn. The tops of the
             // letters then point left, which makes the baseline at x = 50 the right edge of the
             // box, and the first H starts just above y = 90.
             EXPECT_GT(b.height(), b.width());
             EXPECT_NEAR(b.right, 49.5, 1.5);
             EXPECT_LE(b.bottom, 90);
             EXPECT_GE(b.bottom, 84);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InkBox b = blue_ink(c.picture);
        // Stops before the position checks, as the edges of an empty box mean nothing.
        ASSERT_FALSE(b.empty());
        c.check(b);
    }
}

TEST(MetafileText, SpacingWidensTheLine) {
    // These are widths of ink, without the blank at either end of the line. For two equal letters
    // the ink is one advance plus the ink of one H, which is where the expected 60 + one comes
    // from.
    const int plain = blue_ink(page().text_align(kTaBaseline).text_out(20, 50, "HH")).width();
    const int spaced_plain =
        blue_ink(page().text_align(kTaBaseline).text_out(20, 50, "H H")).width();
    const int one = blue_ink(page().text_align(kTaBaseline).text_out(20, 50, "H")).width();
    ASSERT_GT(plain, 0);
    struct Case {
        const char* name;
        WmfWriter picture;
        // The expected ink width in pixels, met within 2.
        int width;
    };
    // Space after the last character leaves no ink. The second advance of {60, 0} therefore does
    // not matter, and char_extra(20) widens "HH" by 20, not 40. Justification gives its whole 30
    // units to the one space in "H H". With kTaUpdateCp the 0, 0 in the text records is not used:
    // two single H's come out as wide as "HH".
    const std::vector<Case> cases = {
        {"the record's advances",
         page().text_align(kTaBaseline).ext_text_out(20, 50, 0, {}, "HH", {60, 0}), 60 + one},
        {"extra space after each character",
         page().text_align(kTaBaseline).char_extra(20).text_out(20, 50, "HH"), plain + 20},
        {"justification shared among the spaces",
         page().text_align(kTaBaseline).justification(30, 1).text_out(20, 50, "H H"),
         spaced_plain + 30},
        {"the current position moves on after each text",
         page()
             .text_align(kTaBaseline | kTaUpdateCp)
             .move_to(20, 50)
             .text_out(0, 0, "H")
             .text_out(0, 0, "H"),
         plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(blue_ink(c.picture).width(), c.width, 2);
    }
}

TEST(MetafileText, TheCurrentPositionFollowsEveryAlignment) {
    // A blue H, then a red one, both at the current position.
    const auto two = [](WmfWriter w, int align) {
        // The red H is drawn second, so where the two overlap red covers blue. The text records
        // pass 0, 0, so the starting point comes from move_to in the case's page and then from the
        // position the first H leaves behind.
        return w.text_align(kTaBaseline | kTaUpdateCp | align)
            .text_out(0, 0, "H")
            .text_color(red)
            .text_out(0, 0, "H");
    };
    struct Case {
        const char* name;
        WmfWriter picture;
        // Takes the box of the blue H, then that of the red one.
        std::function<void(const InkBox& first, const InkBox& second)> check;
    };
    const std::vector<Case> cases = {
        {"left: on past the text", two(page().move_to(20, 50), 0),
         [](const InkBox& a, const InkBox& b) {
             ASSERT_FALSE(a.empty());
             EXPECT_GT(b.left, a.right - 2);
         }},
        {"right: back to the text's start", two(page().move_to(180, 50), kTaRight),
         [](const InkBox& a, const InkBox& b) {
             ASSERT_FALSE(a.empty());
             EXPECT_LT(b.right, a.left + 2);
             EXPECT_NEAR(a.right, 178, 3);
         }},
        {"centre: where it was, the red H over the blue one",
         two(page().move_to(100, 50), kTaCenter),
         [](const InkBox& a, const InkBox& b) {
             // Centred text leaves the current position unmoved, so the red H lands exactly on the
             // blue one and no blue is left to find.
             EXPECT_TRUE(a.empty());
             EXPECT_NEAR((b.left + b.right) / 2.0, 100, 1.5);
         }},
        {"a mirrored window: on past the text as it reads on screen",
         two(page().window_org(200, 0).window_ext(-200, 100).move_to(180, 50), 0),
         [](const InkBox& a, const InkBox& b) {
             ASSERT_FALSE(a.empty());
             // With origin 200 and extent -200, logical x = 180 maps to pixel (180 - 200) * 200 /
             // -200 = 20. The text still reads left to right on screen, so moving on past it means
             // going down in logical x.
             EXPECT_NEAR(a.left, 21, 3);
             EXPECT_GT(b.left, a.right - 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render_page(c.picture);
        EXPECT_TRUE(r.result.problems.empty()) << r.result.problems.front().message;
        const InkBox b = ink_box(r.surface.get(), kRed);
        // Only the red box is required here; whether blue may be empty depends on the case, and
        // the centred one needs it to be.
        ASSERT_FALSE(b.empty());
        c.check(ink_box(r.surface.get(), kBlue), b);
    }
}

TEST(MetafileText, AShortAdvanceArrayIsPaddedWithTheFacesOwnAndSaidSo) {
    const int one = blue_ink(page().text_align(kTaBaseline).text_out(20, 50, "H")).width();
    const int plain = blue_ink(page().text_align(kTaBaseline).text_out(20, 50, "HH")).width();
    // Goes through render_page() because blue_ink() would fail on the problem this picture is
    // meant to report.
    const Rendered r =
        render_page(page().text_align(kTaBaseline).ext_text_out(20, 50, 0, {}, "HH", {60}));
    // The first H's advance is the record's 60, the second's the face's own.
    EXPECT_NEAR(ink_box(r.surface.get(), kBlue).width(), 60 + one, 2);
    // Makes sure the width checked above could not also come from the face's own advances for both
    // letters.
    EXPECT_GT(60 + one, plain + 10);
    ASSERT_EQ(r.result.problems.size(), 1u);
    EXPECT_NE(r.result.problems[0].message.find("the record has 1 advances for 2 bytes; the rest "
                                                "take the face's own"),
              std::string::npos)
        << r.result.problems[0].message;
}

TEST(MetafileText, ColoursBackgroundsAndClips) {
    const auto extent = face_extent();
    struct Case {
        const char* name;
        WmfWriter picture;
        // Gets a borrowed surface, which the Rendered in the loop below owns until the check has
        // returned.
        std::function<void(cairo_surface_t*)> check;
    };
    const std::vector<Case> cases = {
        {"in the text colour", page().text_color(red).text_out(20, 20, "HH"),
         [](cairo_surface_t* s) {
             EXPECT_FALSE(ink_box(s, kRed).empty());
             EXPECT_TRUE(ink_box(s, kBlue).empty());
         }},
        {"an opaque background fills the text's cell",
         page().bk_mode(kOpaque).bk_color(green).text_out(20, 20, "HH"),
         [&](cairo_surface_t* s) {
             // Green is the cell behind the letters: it starts at the text's point and is as high
             // as ascent plus descent, not just as high as the ink of the H.
             const InkBox cell = ink_box(s, kGreen);
             EXPECT_NEAR(cell.top, 20, 1);
             EXPECT_NEAR(cell.height(), extent.ascent + extent.descent, 2);
             EXPECT_NEAR(cell.left, 20, 1);
             check_pixel(s, clear(10, 10));
         }},
        {"ETO_OPAQUE fills its rectangle",
         page().bk_color(green).ext_text_out(20, 20, kEtoOpaque, {5, 5, 195, 95}, "HH"),
         [](cairo_surface_t* s) {
             // page() sets the background mode to transparent, and the rectangle is filled all the
             // same: the option does not depend on the mode. The pixels tried lie just inside 5, 5
             // to 195, 95, and 2, 2 lies outside.
             check_pixel(s, is(6, 6, kGreen));
             check_pixel(s, is(190, 90, kGreen));
             check_pixel(s, clear(2, 2));
             EXPECT_FALSE(ink_box(s, kBlue).empty());
         }},
        {"ETO_CLIPPED keeps the text inside its rectangle",
         page().ext_text_out(20, 20, kEtoClipped, {0, 0, 35, 100}, "HHHH"),
         [](cairo_surface_t* s) {
             const InkBox b = ink_box(s, kBlue);
             ASSERT_FALSE(b.empty());
             // Four letters of a 30-unit em starting at x = 20 would run far past 35 without the
             // clip.
             EXPECT_LE(b.right, 35);
         }},
        {"underlined: ink below the baseline",
         page({.height = -30, .underline = true}).text_align(kTaBaseline).text_out(20, 50, "HH"),
         [](cairo_surface_t* s) { EXPECT_GE(ink_box(s, kBlue).bottom, 51); }},
        {"the clip of the picture applies to text",
         page().intersect_clip(0, 0, 30, 100).text_out(20, 20, "HHHH"),
         [](cairo_surface_t* s) { EXPECT_LE(ink_box(s, kBlue).right, 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render_page(c.picture);
        EXPECT_TRUE(r.result.problems.empty()) << r.result.problems.front().message;
        c.check(r.surface.get());
    }
}

TEST(MetafileText, HeightIsTheEmWhenNegativeAndTheCellWhenPositive) {
    const int em = blue_ink(page({.height = -30}).text_out(20, 10, "H")).height();
    const int cell = blue_ink(page({.height = 30}).text_out(20, 10, "H")).height();
    const auto extent = face_extent();
    // A positive height fits ascent plus descent into 30 units, so the em shrinks by 30 / (ascent
    // + descent). If those came to 34 at an em of 30 and the H stood 21 high, the expected height
    // would be 21 * 30 / 34, about 18.5.
    EXPECT_NEAR(cell, em * 30 / (extent.ascent + extent.descent), 1.5);
    EXPECT_LT(cell, em);
    // The height is in logical units: twice the window, half the glyphs.
    const int half =
        blue_ink(page({.height = -30}).window_ext(400, 200).text_out(40, 20, "H")).height();
    EXPECT_NEAR(half, em / 2.0, 1);
}

TEST(MetafileText, ALineLongerThanAnyScreenIsCut) {
    const std::vector<std::uint8_t> long_line(5000, 'H');
    PlayResult result;
    const auto surface = render(read(page().text_out(0, 10, long_line).bytes()), 200, 100, &result);
    // Cutting the text is reported as a problem but does not drop the record: the first letters
    // must still be on the page.
    EXPECT_FALSE(ink_box(surface.get(), kBlue).empty());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].message.find("a text of 5000 bytes is drawn to its first 4096"),
              std::string::npos)
        << result.problems[0].message;
}

TEST(MetafileText, IsSkippedWhenAsked) {
    PlayOptions options;
    options.draw_text = false;
    PlayResult result;
    const auto surface =
        render(read(page().text_out(20, 20, "HH").bytes()), 200, 100, &result, options);
    EXPECT_TRUE(ink_box(surface.get(), kBlue).empty());
    // Skipped records are counted by function. at() throws if TextOut was not counted at all,
    // which fails the test as well.
    EXPECT_EQ(result.skipped.at(Function::TextOut), 1u);
}

TEST(MetafileText, ReadsEachCharacterSet) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint8_t char_set;
        std::string utf8;
        std::vector<std::size_t> lengths;  // bytes per character
    };
    // The set, not the byte, decides the character: 0xC0 is U+0410 under 204 and U+0104 under 186.
    // In the ANSI case 0x80 is the euro sign, as in Windows-1252. A lead byte at the end of the
    // string becomes U+FFFD with length 1, so the lengths still add up to the number of bytes.
    const std::vector<Case> cases = {
        {"ANSI", {'A', 0x80, 0xE9}, 0, "A\u20AC\u00E9", {1, 1, 1}},
        {"symbol", {0x61, 0x62, 0x70, 0xA5}, 2, "\u03B1\u03B2\u03C0\u221E", {1, 1, 1, 1}},
        {"central European", {0xC3}, 238, "\u0102", {1}},
        {"Cyrillic", {0xC0}, 204, "\u0410", {1}},
        {"Greek", {0xC1}, 161, "\u0391", {1}},
        {"Turkish", {0xD0}, 162, "\u011E", {1}},
        {"Hebrew", {0xE0}, 177, "\u05D0", {1}},
        {"Arabic", {0xC7}, 178, "\u0627", {1}},
        {"Baltic", {0xC0}, 186, "\u0104", {1}},
        {"Vietnamese", {0xC3}, 163, "\u0102", {1}},
        {"Thai", {0xA1}, 222, "\u0E01", {1}},
        {"Shift-JIS between single bytes", {'a', 0x82, 0xA0, 'b'}, 128, "a\u3042b", {1, 2, 1}},
        {"Hangul", {0xB0, 0xA1}, 129, "\uAC00", {2}},
        {"GB 2312", {0xD2, 0xBB}, 134, "\u4E00", {2}},
        {"Big5", {0xA4, 0x40}, 136, "\u4E00", {2}},
        {"a lead byte with nothing after it", {'a', 0x82}, 128, "a\uFFFD", {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText text = decode_text(c.bytes, c.char_set);
        std::string utf8;
        std::vector<std::size_t> lengths;
        std::size_t next = 0;
        for (const auto& ch : text.chars) {
            utf8 += ch.utf8;
            lengths.push_back(ch.length);
            // Characters must follow one another without gap or overlap, counted in bytes. For
            // 'a', 0x82, 0xA0, 'b' in Shift-JIS the firsts are 0, 1 and 3. Advances come one per
            // byte, so a wrong index here would pick the wrong ones.
            EXPECT_EQ(ch.first, next);
            next += ch.length;
        }
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_TRUE(text.known_set);
    }
    // A character set that is not known still gives text, with known_set false to tell the caller.
    const DecodedText unknown = decode_text(std::vector<std::uint8_t>{'A'}, 99);
    EXPECT_FALSE(unknown.known_set);
    ASSERT_EQ(unknown.chars.size(), 1u);
    EXPECT_EQ(unknown.chars[0].utf8, "A");
}

// A double-byte character takes both of its bytes' advances: the "H" after it starts 60 units on.
TEST(MetafileText, ADoubleByteCharacterTakesBothAdvances) {
    // The record is written by hand as 16-bit words: y, x, a count of 3 bytes, no options, the
    // string, then three advances. Words are little-endian, so 0xA082 holds the bytes 0x82, 0xA0,
    // and the word 'H' carries a zero byte as padding.
    const auto picture = page({.height = -30, .char_set = 128})
                             .text_align(kTaBaseline)
                             .record(kExtTextOut, {50, 20, 3, 0, 0xA082, 'H', 30, 30, 0});
    const InkBox b = blue_ink(picture);
    // The H starts at 20 + 30 + 30 = 80 and ends near 100. Had the pair taken just one advance,
    // the H would start at 50 and end well short of 95.
    EXPECT_GE(b.right, 95);
    EXPECT_LE(b.right, 105);
}

}  // namespace

namespace {

using namespace forms::metafile;
using namespace wmf_test;

TEST(MetafileText, AFileWithoutAWindowIsFramedByItsTexts) {
    // No placeable header, no window: two lines of text, top-aligned at their points.
    const auto bytes = WmfWriter()
                           .use_font({.height = -30})
                           .text_out(10, 10, "Hello")
                           .text_align(kTaBaseline | kTaRight)
                           .text_out(200, 100, "Wide world")
                           .bytes();
    const Metafile m = read(bytes);
    const TextMeasure measure = cairo_text_measure();
    // use_font comes first in the chain, so record 0 is the font's creation. Measuring with the
    // font as read back keeps the expected sizes on the same font the player uses.
    const LogFont font = std::get<CreateFont>(m.records.at(0).body).font;
    const auto hello = measure(font, std::vector<std::uint8_t>{'H', 'e', 'l', 'l', 'o'});
    const std::string wide = "Wide world";
    const auto world = measure(font, std::vector<std::uint8_t>(wide.begin(), wide.end()));
    ASSERT_TRUE(hello && world);
    // The first text from its point down and right, the second ending at its point, on its
    // baseline.
    const double left = std::min(10.0, 200 - world->width);
    const double right = std::max(10 + hello->width, 200.0);
    const double bottom = 100 + world->descent;
    const auto window = picture_window(m, measure);
    ASSERT_TRUE(window);
    EXPECT_NEAR(window->x, left, 1);
    EXPECT_NEAR(window->y, 10, 1);
    EXPECT_NEAR(window->width, right - left, 2);
    EXPECT_NEAR(window->height, bottom - 10, 2);
    // At one unit a pixel (72 an inch without a window) the picture is that size; without a
    // measure, only the points count.
    const auto size = natural_size(m, 72, measure);
    ASSERT_TRUE(size);
    EXPECT_NEAR(size->width, right - left, 2);
    EXPECT_NEAR(size->height, bottom - 10, 2);
    // The points are 10, 10 and 200, 100, which span 190 by 90.
    EXPECT_EQ(picture_window(m), (Window{10, 10, 190, 90}));
    // The player frames it the same way: the text is not cut off at the right.
    PlayResult result;
    const auto surface = render(m, size->width, size->height, &result);
    // The picture sets no text colour, so the ink to look for is the default black.
    EXPECT_FALSE(ink_box(surface.get(), 0x000000).empty());
    EXPECT_TRUE(result.problems.empty());
}

// A font of height 0 takes the default: a cell of 12 points of the picture, 16 pixels at 96 DPI,
// so it grows with the picture as any other font does.
TEST(MetafileText, SizesAFontOfHeightZeroAtTwelvePointsOfThePicture) {
    WmfWriter w;
    // One inch by half an inch at 1440 units an inch.
    w.placeable(0, 0, 1440, 720, 1440).use_font(FontFields{.height = 0}).bk_mode(1);
    w.text_out(100, 100, "HHHH");
    const Metafile m = read(w.bytes(), Strictness::Strict);
    // 12 points are 12/72 of an inch, and at 1440 units an inch that is 240 units. Drawn 96 pixels
    // wide, 240 * 96 / 1440 gives the 16-pixel cell.
    EXPECT_EQ(default_font_height(m), 240);
    // Half the width as height keeps the picture's two-to-one shape, so both axes scale alike and
    // the letter heights at the two sizes can be compared.
    const auto letters_at = [&](int width) {
        const auto surface = render(m, width, width / 2);
        return ink_box(surface.get(), 0x000000);
    };
    const InkBox at96 = letters_at(96);
    const InkBox at192 = letters_at(192);
    ASSERT_FALSE(at96.empty());
    // A capital of a 16-pixel cell of Arial (its em about 14 pixels) stands about 10 high.
    EXPECT_GE(at96.height(), 8);
    EXPECT_LE(at96.height(), 12);
    EXPECT_NEAR(at192.height(), 2 * at96.height(), 2);
    // A plain file without a window counts 72 units an inch: 12 units of cell.
    EXPECT_EQ(default_font_height(read(WmfWriter().text_out(0, 0, "x").bytes())), 12);
}

}  // namespace
