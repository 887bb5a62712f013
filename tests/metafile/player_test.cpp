// Playing metafiles: shapes, pens, brushes, fill rules, raster operations, object table, saved
// states and the mapping of the logical window, all checked on rendered pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"
#include "pixels.h"
#include "wmf_writer.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;

// Writes small metafiles in memory, plays them onto a Cairo surface and compares sampled pixels,
// reported problems and skip counts with what is expected. A picture is a chain of WmfWriter calls
// whose records play in the order of the calls, so a window, clip or drawing mode must be written
// before the shape it is to affect. Tables of PixelCase go through run(), which also demands that
// nothing is reported; the other tests call play_bytes(), render() or play() directly.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00, kMagenta = 0xFF00FF, kCyan = 0x00FFFF;
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
// Colours for the records themselves. A COLORREF holds red in its low byte while the constants
// above hold it in bits 16 to 23, so the two sets cannot stand in for each other.
const std::uint32_t red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255);

// One playing: the pixels, and what the player reported or skipped on the way to them.
struct Played {
    SurfacePtr surface;
    PlayResult result;
};

// Reads with read()'s default strictness. The tests of skipped records and of the area budget pass
// options; the others that come through here play with the defaults.
Played play_bytes(const std::vector<std::uint8_t>& bytes, int width, int height,
                  const PlayOptions& options = {}) {
    Played p;
    p.surface = render(read(bytes), width, height, &p.result, options);
    return p;
}

// A 40 x 40 unit placeable picture, drawn one unit per pixel at 40 x 40.
WmfWriter square() { return WmfWriter().placeable(0, 0, 40, 40); }
// The same with no outline and a solid brush of the given colour.
WmfWriter filled(std::uint32_t color) {
    // Without an outline the brush alone decides the edge pixels. The pen takes slot 0 and the
    // brush slot 1.
    return square().use_pen(kPsNull, 0, 0).use_brush(kBsSolid, color);
}

// One picture and the points to sample on it. width and height are the size rendered in pixels, so
// a case can stretch a picture by asking for another size than its box.
struct PixelCase {
    const char* name;
    WmfWriter picture;
    int width;
    int height;
    std::vector<Expect> pixels;
};

void run(const std::vector<PixelCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = play_bytes(c.picture.bytes(), c.width, c.height);
        for (const auto& e : c.pixels) check_pixel(p.surface.get(), e);
        // front() is evaluated only when the list is not empty, because GoogleTest builds the
        // streamed message on failure alone.
        EXPECT_TRUE(p.result.problems.empty()) << p.result.problems.front().message;
    }
}

// The pie and the chord share their ends, (38, 20) and (20, 2). Counter-clockwise between them
// lies the upper right quarter, which the pie fills. The chord is cut off by the line x - y = 18
// through both ends: (30, 10) gives 20 and is filled, (24, 14) gives 10 and is clear.
TEST(MetafilePlayer, DrawsEachShape) {
    // With a pen the rectangle from 10 to 30 paints row and column 30 as well, one further than
    // its brush alone would. The polypolygon sets no fill mode: its hole stays clear although both
    // squares run the same way round, so alternate is the mode at the start.
    run({
        {"rectangle: brush inside, pen on the edge",
         square().use_pen(kPsSolid, 0, red).use_brush(kBsSolid, blue).rectangle(10, 10, 30, 30),
         40,
         40,
         {is(20, 20, kBlue), is(10, 20, kRed), is(20, 10, kRed), is(30, 20, kRed), is(20, 30, kRed),
          clear(5, 5), clear(35, 35)}},
        {"ellipse",
         filled(green).ellipse(0, 0, 40, 40),
         40,
         40,
         {is(20, 20, kGreen), is(20, 2, kGreen), is(2, 20, kGreen), clear(1, 1), clear(38, 38)}},
        {"round rectangle",
         filled(green).round_rect(0, 0, 40, 40, 20, 20),
         40,
         40,
         {is(20, 20, kGreen), is(20, 1, kGreen), is(1, 20, kGreen), clear(0, 0), clear(39, 0),
          clear(0, 39)}},
        {"polygon",
         filled(green).polygon({{0, 0}, {40, 0}, {0, 40}}),
         40,
         40,
         {is(5, 5, kGreen), is(25, 5, kGreen), clear(30, 30), clear(35, 35)}},
        {"polyline is stroked, never filled",
         square()
             .use_pen(kPsSolid, 0, red)
             .use_brush(kBsSolid, blue)
             .polyline({{5, 5}, {35, 5}, {35, 35}, {5, 35}, {5, 5}}),
         40,
         40,
         {is(20, 5, kRed), is(35, 20, kRed), clear(20, 20)}},
        {"polypolygon: a square with a square hole",
         filled(green).poly_polygon(
             {{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}}),
         40,
         40,
         {is(5, 5, kGreen), is(35, 20, kGreen), clear(20, 20)}},
        {"pie: counter-clockwise from the right to the top",
         filled(green).arc_like(kPie, 2, 2, 38, 38, {38, 20}, {20, 2}),
         40,
         40,
         {is(28, 12, kGreen), clear(12, 12), clear(12, 28), clear(28, 28)}},
        {"chord: the part beyond the line between the ends",
         filled(green).arc_like(kChord, 2, 2, 38, 38, {38, 20}, {20, 2}),
         40,
         40,
         {is(30, 10, kGreen), clear(24, 14), clear(12, 28)}},
        {"arc: an outline only",
         square()
             .use_pen(kPsSolid, 0, red)
             .use_brush(kBsSolid, green)
             .arc_like(kArc, 2, 2, 38, 38, {38, 20}, {20, 2}),
         40,
         40,
         {touched(20, 2, kRed), touched(38, 19, kRed), clear(2, 20), clear(20, 38), clear(28, 12)}},
        {"move to and line to",
         square().use_pen(kPsSolid, 0, red).move_to(0, 20).line_to(40, 20),
         40,
         40,
         {is(20, 20, kRed), clear(20, 19), clear(20, 21)}},
        {"line to starts where the last one ended",
         square().use_pen(kPsSolid, 0, red).move_to(5, 5).line_to(35, 5).line_to(35, 35),
         40,
         40,
         {is(20, 5, kRed), is(35, 20, kRed), clear(20, 20)}},
        {"set pixel",
         square().set_pixel(5, 7, red),
         40,
         40,
         {is(5, 7, kRed), clear(6, 7), clear(4, 7), clear(5, 8), clear(5, 6)}},
    });
}

// At 80 x 80 the 40 unit picture is drawn at two pixels a unit. A pen of width 4 becomes 8 pixels
// centred on y = 40, rows 36 to 43. Width 0 is not scaled and paints row 40 alone.
TEST(MetafilePlayer, PensAndBrushes) {
    // Without an outline the box from 10 to 30 fills pixels 10 to 29: the far edge is exclusive.
    // The last case creates no objects, so it shows the pen and brush the player starts with.
    run({
        {"null pen draws no outline",
         filled(blue).rectangle(10, 10, 30, 30),
         40,
         40,
         {is(10, 20, kBlue), is(29, 20, kBlue), clear(9, 20), clear(30, 20)}},
        {"null brush leaves the inside transparent",
         square().use_pen(kPsSolid, 0, red).use_brush(kBsNull, blue).rectangle(10, 10, 30, 30),
         40,
         40,
         {is(10, 20, kRed), clear(20, 20)}},
        {"a pen of width 0 is one pixel at any scale",
         square().use_pen(kPsSolid, 0, red).polyline({{0, 20}, {40, 20}}),
         80,
         80,
         {is(40, 40, kRed), clear(40, 39), clear(40, 41)}},
        {"a wide pen is scaled with the picture",
         square().use_pen(kPsSolid, 4, red).polyline({{0, 20}, {40, 20}}),
         80,
         80,
         {is(40, 36, kRed), is(40, 43, kRed), clear(40, 35), clear(40, 44)}},
        {"inside-frame pen draws like a solid one",
         square().use_pen(kPsInsideFrame, 0, red).polyline({{0, 20}, {40, 20}}),
         40,
         40,
         {is(20, 20, kRed), is(3, 20, kRed)}},
        {"the default brush is white and the default pen black",
         square().rectangle(10, 10, 30, 30),
         40,
         40,
         {is(20, 20, kWhite), is(10, 20, kBlack)}},
    });
}

// The two modes differ where an area is enclosed more than once. The star's centre and the inner
// square are enclosed twice in the same direction: an even count, so alternate leaves them empty,
// but not zero, so winding fills them.
TEST(MetafilePlayer, FillRules) {
    // A five-pointed star drawn in one stroke: its centre is enclosed twice.
    const auto star = [](int mode) {
        return filled(green).fill_mode(mode).polygon(
            {{20, 0}, {32, 36}, {1, 14}, {39, 14}, {8, 36}});
    };
    run({
        {"alternate leaves the centre of a star empty",
         star(kAlternate),
         40,
         40,
         {clear(20, 20), is(20, 5, kGreen)}},
        {"winding fills the centre of a star",
         star(kWinding),
         40,
         40,
         {is(20, 20, kGreen), is(20, 5, kGreen)}},
        {"winding fills a polypolygon's inner square of the same direction",
         filled(green).fill_mode(kWinding).poly_polygon(
             {{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}}),
         40,
         40,
         {is(5, 5, kGreen), is(20, 20, kGreen)}},
    });
}

// A logical x lands on pixel (x - origin) * target width / window width, and y likewise with the
// heights. A 200 unit box on 20 pixels puts x = 100 at pixel 10, so 9 is blue and 10 is clear.
// With neither box nor window the drawing's own bounds are used: 10 to 30 is stretched to 0 to 40.
TEST(MetafilePlayer, MapsTheWindowOntoTheTarget) {
    // The modes this is called with must give the same pixels, since the window fills the target
    // whatever its shape: x = 50 lands on 50 * 40 / 100 = 20.
    const auto half_of_square_window = [](int mode) {
        return WmfWriter()
            .map_mode(mode)
            .window_ext(100, 100)
            .use_pen(kPsNull, 0, 0)
            .use_brush(kBsSolid, rgb(0, 0, 255))
            .rectangle(0, 0, 50, 100);
    };
    // The left half of a square window, stretched onto a wide 40 x 20 picture.
    const std::vector<Expect> left_half = {is(0, 0, kBlue), is(19, 19, kBlue), clear(20, 0),
                                           clear(39, 19)};
    // Records store y before x: the offset {0, 20} moves the origin 20 to the right. Scale records
    // give a denominator, then a numerator, for each axis, so {2, 1, 2, 1} turns 80 into 40. With
    // origin y = 40 and height -40, y = 10 lands on (10 - 40) * 40 / -40 = 30, and the box covers
    // rows 30 to 39. With the origin at 0 it would fall above the target, yet the same pixels are
    // expected.
    run({
        {"a square window fills a wide picture", half_of_square_window(kMmText), 40, 20, left_half},
        {"anisotropic", half_of_square_window(kMmAnisotropic), 40, 20, left_half},
        {"isotropic is stretched too", half_of_square_window(kMmIsotropic), 40, 20, left_half},
        {"placeable box without window records",
         WmfWriter()
             .placeable(0, 0, 200, 100)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 100, 100),
         20,
         40,
         {is(0, 0, kBlue), is(9, 39, kBlue), clear(10, 0), clear(19, 39)}},
        {"placeable box not at the origin",
         WmfWriter()
             .placeable(100, 50, 140, 90)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(100, 50, 120, 70),
         40,
         40,
         {is(0, 0, kBlue), is(19, 19, kBlue), clear(20, 20)}},
        {"the last of two window extents wins",
         WmfWriter()
             .placeable(0, 0, 7147, 7706, 2540)
             .map_mode(kMmAnisotropic)
             .window_org(0, 0)
             .window_ext(1, 1)
             .window_ext(50, 50)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 25, 50),
         40,
         40,
         {is(0, 0, kBlue), is(19, 39, kBlue), clear(20, 0)}},
        {"window origin",
         WmfWriter()
             .window_org(100, 100)
             .window_ext(40, 40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(100, 100, 120, 120),
         40,
         40,
         {is(0, 0, kBlue), is(19, 19, kBlue), clear(20, 20)}},
        {"offset window origin",
         WmfWriter()
             .window_ext(40, 40)
             .record(kOffsetWindowOrg, {0, 20})
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(20, 0, 40, 40),
         40,
         40,
         {is(0, 0, kBlue), is(19, 39, kBlue), clear(20, 0)}},
        {"scale window extent",
         WmfWriter()
             .window_ext(80, 80)
             .record(kScaleWindowExt, {2, 1, 2, 1})
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 20, 40),
         40,
         40,
         {is(0, 0, kBlue), is(19, 39, kBlue), clear(20, 0)}},
        {"each shape uses the window of its time",
         WmfWriter()
             .window_ext(40, 40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 10, 10)
             .window_ext(20, 20)
             .rectangle(10, 10, 20, 20),
         40,
         40,
         {is(5, 5, kBlue), clear(15, 15), is(25, 25, kBlue), is(39, 39, kBlue)}},
        {"viewport records before the drawing do not move the picture",
         WmfWriter()
             .window_ext(40, 40)
             .record(kSetViewportOrg, {10, 10})
             .record(kSetViewportExt, {5, 5})
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 40, 40),
         40,
         40,
         {is(0, 0, kBlue), is(39, 39, kBlue)}},
        {"metric mapping modes turn the y axis upwards",
         WmfWriter()
             .map_mode(kMmLoMetric)
             .window_ext(40, 40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, -40, 40, -20),
         40,
         40,
         {is(20, 30, kBlue), clear(20, 10)}},
        {"a plain file without a window is framed by what it draws",
         WmfWriter()
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(10, 10, 20, 20)
             .use_brush(kBsSolid, red)
             .rectangle(20, 20, 30, 30),
         40,
         40,
         {is(1, 1, kBlue), is(18, 18, kBlue), is(21, 21, kRed), is(38, 38, kRed), clear(38, 1),
          clear(1, 38)}},
        {"a window extent with a negative height turns the picture upside down",
         WmfWriter()
             .window_org(0, 40)
             .window_ext(40, -40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 40, 10),
         40,
         40,
         {is(20, 35, kBlue), clear(20, 25), clear(20, 5)}},
        {"a negative height with the drawing beyond its origin: mirrored, not blank",
         WmfWriter()
             .window_org(0, 0)
             .window_ext(40, -40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 40, 10),
         40,
         40,
         {is(20, 35, kBlue), clear(20, 25), clear(20, 5)}},
        {"a negative width with the drawing beyond its origin",
         WmfWriter()
             .window_org(0, 0)
             .window_ext(-40, 40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .polygon({{0, 0}, {10, 0}, {0, 10}}),
         40,
         40,
         {is(38, 1, kBlue), clear(1, 1), clear(38, 20)}},
        {"a window extent with a negative width mirrors it",
         WmfWriter()
             .window_org(40, 0)
             .window_ext(-40, 40)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .polygon({{0, 0}, {10, 0}, {0, 10}}),
         40,
         40,
         {is(38, 1, kBlue), is(32, 1, kBlue), clear(1, 1), clear(38, 20)}},
        {"an inverted placeable box turns the picture upside down",
         WmfWriter()
             .placeable(0, 40, 40, 0)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .polygon({{0, 0}, {10, 0}, {0, 10}}),
         40,
         40,
         {is(1, 38, kBlue), is(1, 32, kBlue), clear(1, 1), clear(38, 38)}},
        {"a viewport scaled before the drawing leaves the picture where the window puts it",
         WmfWriter()
             .window_ext(40, 40)
             .record(kScaleViewportExt, {1, 2, 1, 2})
             .record(kOffsetViewportOrg, {word(-7), word(-7)})
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(20, 20, 40, 40),
         40,
         40,
         {is(30, 30, kBlue), clear(10, 10)}},
    });
}

// A viewport record once the drawing has begun moves or scales what follows as the mapping mode
// says: the device rectangle the window covered at the first drawing stays the target's. (The
// records store y before x.)
TEST(MetafilePlayer, HonoursViewportRecordsAsTheMappingModeSays) {
    // A 100 x 100 window onto as many device units; the first rectangle frames nothing away.
    const auto drawing = [](int mode) {
        // The viewport is as large as the window, so a logical unit is one device unit. The first
        // rectangle fixes these 100 x 100 device units as the 40 x 40 target, 0.4 pixels a unit,
        // and paints pixels 0 to 3 of each axis.
        return WmfWriter()
            .map_mode(mode)
            .window_ext(100, 100)
            .record(kSetViewportExt, {100, 100})
            .use_pen(kPsNull, 0, 0)
            .use_brush(kBsSolid, blue)
            .rectangle(0, 0, 10, 10);
    };
    // An origin moved by 50 puts the box from 0 to 50 at pixels 20 to 39. An extent 50 high and
    // 100 wide makes the 100 unit box 40 x 20 pixels in the anisotropic mode; the isotropic mode
    // takes the smaller scale for both axes and gives 20 x 20. In text mode the extent is ignored:
    // 90 to 100 stays at pixels 36 to 39, where a halved scale would put it at 18 and 19.
    run({
        {"an origin moves what follows, in any mode",
         drawing(kMmText).record(kSetViewportOrg, {0, 50}).rectangle(0, 0, 50, 50),
         40,
         40,
         {is(30, 10, kBlue), clear(10, 30), is(2, 2, kBlue)}},
        {"an offset origin moves it the same way",
         drawing(kMmAnisotropic).record(kOffsetViewportOrg, {50, 50}).rectangle(0, 0, 50, 50),
         40,
         40,
         {is(30, 30, kBlue), clear(10, 30), clear(30, 10)}},
        {"an anisotropic extent scales each axis",
         drawing(kMmAnisotropic).record(kSetViewportExt, {50, 100}).rectangle(0, 0, 100, 100),
         40,
         40,
         {is(30, 10, kBlue), clear(10, 30), clear(30, 30)}},
        {"an isotropic extent keeps units square, at the smaller scale",
         drawing(kMmIsotropic).record(kSetViewportExt, {50, 100}).rectangle(0, 0, 100, 100),
         40,
         40,
         {is(10, 10, kBlue), clear(30, 10), clear(10, 30)}},
        {"a scaled extent scales what follows",
         drawing(kMmAnisotropic).record(kScaleViewportExt, {1, 2, 1, 2}).rectangle(0, 0, 50, 50),
         40,
         40,
         {is(39, 39, kBlue), is(20, 20, kBlue)}},
        {"other modes leave the extent alone",
         drawing(kMmText).record(kSetViewportExt, {50, 50}).rectangle(90, 90, 100, 100),
         40,
         40,
         {is(38, 38, kBlue), clear(18, 18)}},
        {"a negative extent set before the drawing mirrors the picture",
         WmfWriter()
             .map_mode(kMmAnisotropic)
             .window_ext(100, 100)
             .record(kSetViewportExt, {100, word(-100)})
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 50, 100),
         40,
         40,
         {is(30, 10, kBlue), clear(10, 10)}},
    });
}

// The clip is set first and the whole picture painted after it, so a blue pixel means the clip was
// open there. region() takes slot 0, because square() creates no objects.
TEST(MetafilePlayer, Clips) {
    // A 40 x 40 picture whose last record paints it all blue; what the clip lets through shows.
    const auto cover = [](WmfWriter w) {
        return w.use_pen(kPsNull, 0, 0).use_brush(kBsSolid, blue).rectangle(0, 0, 40, 40);
    };
    // In the later window case (10, 10) is the telling pixel: 20 units were 20 pixels when the
    // clip was set, but in the 80 unit window they are only 10. In the restore case (10, 30) would
    // be clear if the cut to rows 0 to 4 had stayed. An empty region is a clip that lets nothing
    // through, not the absence of a clip.
    run({
        {"intersect: only inside the box",
         cover(square().intersect_clip(10, 10, 30, 30)),
         40,
         40,
         {is(11, 11, kBlue), is(28, 28, kBlue), clear(9, 20), clear(20, 31)}},
        {"two intersections leave their overlap",
         cover(square().intersect_clip(0, 0, 30, 30).intersect_clip(20, 20, 40, 40)),
         40,
         40,
         {is(25, 25, kBlue), clear(15, 15), clear(35, 35)}},
        {"exclude: everything but the box",
         cover(square().exclude_clip(10, 10, 30, 30)),
         40,
         40,
         {clear(20, 20), is(5, 5, kBlue), is(35, 20, kBlue)}},
        {"offset moves the clip by logical units",
         cover(square().intersect_clip(0, 0, 10, 10).offset_clip(20, 10)),
         40,
         40,
         {is(25, 15, kBlue), clear(5, 5)}},
        {"a region of two scans",
         cover(
             square().region({{0, 10, {{0, 10}, {30, 40}}}, {30, 40, {{10, 20}}}}).select_clip(0)),
         40,
         40,
         {is(5, 5, kBlue), is(35, 5, kBlue), clear(20, 5), is(15, 35, kBlue), clear(5, 35),
          clear(20, 20)}},
        {"selecting a region replaces the clip, not narrows it",
         cover(square().intersect_clip(0, 0, 5, 5).region({{20, 40, {{20, 40}}}}).select_clip(0)),
         40,
         40,
         {is(30, 30, kBlue), clear(2, 2)}},
        {"the clip is in pixels: a later window does not move it",
         cover(square().intersect_clip(0, 0, 20, 20).window_ext(80, 80)),
         40,
         40,
         {is(10, 10, kBlue), clear(30, 30)}},
        {"restoring a saved state brings back its clip",
         cover(
             square().intersect_clip(0, 0, 20, 40).save().intersect_clip(0, 0, 40, 5).restore(-1)),
         40,
         40,
         {is(10, 30, kBlue), clear(30, 10)}},
        {"an empty region hides everything",
         cover(square().region({}).select_clip(0)),
         40,
         40,
         {clear(20, 20)}},
    });
}

// Slot 0 holds the palette, slot 1 the null pen and slot 2 the brush a case may add. Entry 1
// starts as green, so a green pixel shows that the index was looked up and not read as a colour.
TEST(MetafilePlayer, ResolvesPaletteIndicesThroughTheSelectedPalette) {
    // A palette of red, green, blue in slot 0; entry i as a COLORREF is 0x010000ii.
    const auto with_palette = [] {
        // The record holds a version word, the number of entries, then two words for each: red and
        // green in the low and high byte of the first, blue in the low byte of the second. So
        // 0xFF00, 0x0000 is green.
        return square()
            .record(kCreatePalette, {0x0300, 3, 0x00FF, 0x0000, 0xFF00, 0x0000, 0x0000, 0x00FF})
            .record(0x0234, {0})  // META_SELECTPALETTE
            .record(0x0035, {})   // META_REALIZEPALETTE
            .pen(kPsNull, 0, 0)
            .select(1);
    };
    constexpr std::uint32_t kSecond = 0x01000001;  // PALETTEINDEX(1)
    // An 8-bit bitmap whose table is the indices 0 and 1 (two words, in the place of one
    // colour): index 0 at the top left and bottom right.
    auto indexed =
        dib_bytes({.bits = 8, .palette = {0x00010000}, .data = {1, 0, 0, 0, 0, 1, 0, 0}});
    // dib_bytes() is given one 32-bit colour, but read as 16-bit words it is two entries, 0 and 1.
    // The header's count at byte 32 must say 2, or index 1 would lie outside the table.
    indexed[32] = 2;  // colours used
    // The entries record names the first entry, then how many follow: {1, 1, 0xFFFF, 0x0000}
    // changes entry 1 alone. Bitmap rows are stored bottom-up, so the data 1, 0 is the lower row
    // and 0, 1 the upper.
    run({
        {"a brush's palette index",
         with_palette().brush(kBsSolid, kSecond).select(2).rectangle(0, 0, 41, 41),
         40,
         40,
         {is(20, 20, kGreen)}},
        {"entries set after the palette was made",
         with_palette()
             .record(0x0037, {1, 1, 0xFFFF, 0x0000})  // META_SETPALENTRIES: entry 1 yellow
             .brush(kBsSolid, kSecond)
             .select(2)
             .rectangle(0, 0, 41, 41),
         40,
         40,
         {is(20, 20, kYellow)}},
        {"a bitmap whose table holds palette indices",
         with_palette().stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 40, 40}, indexed, 1),
         40,
         40,
         {is(10, 10, kRed), is(30, 10, kGreen), is(10, 30, kGreen), is(30, 30, kRed)}},
        // Tiled a bitmap pixel a device pixel from the origin: red where the index is 0.
        {"a pattern brush whose table holds palette indices",
         with_palette().pattern_brush(indexed, 5, 1).select(2).rectangle(0, 0, 41, 41),
         40,
         40,
         {is(0, 0, kRed), is(1, 0, kGreen), is(0, 1, kGreen), is(1, 1, kRed), is(20, 20, kRed),
          is(21, 20, kGreen)}},
    });
}

// The region has slot 0 and the brushes after it 1 and 2. fill_region() names its brush by slot
// and must not select it, so the rectangle drawn next is still green.
TEST(MetafilePlayer, DrawsRegions) {
    // An L: the top half whole, the left half of the bottom; region in slot 0.
    const auto ell = [] { return square().region({{0, 20, {{0, 40}}}, {20, 40, {{0, 20}}}}); };
    // The frame must follow the L, not its bounding box: (30, 18) lies just above the notch and
    // (18, 30) just left of it, and both are red, while (10, 10) and (10, 30), away from the
    // edges, stay clear.
    run({
        {"fill with a brush object, the selected one left as it was",
         ell()
             .use_brush(kBsSolid, green)
             .brush(kBsSolid, red)
             .fill_region(0, 2)
             .rectangle(30, 30, 40, 40),
         40,
         40,
         {is(5, 5, kRed), is(35, 15, kRed), is(5, 35, kRed), is(36, 36, kGreen), clear(25, 25)}},
        {"paint with the selected brush",
         ell().use_brush(kBsSolid, blue).paint_region(0),
         40,
         40,
         {is(5, 5, kBlue), is(10, 30, kBlue), clear(30, 30)}},
        {"frame a band of the frame's size inside the edges",
         ell().brush(kBsSolid, red).frame_region(0, 1, 4, 3),
         40,
         40,
         {is(1, 10, kRed), is(38, 10, kRed), is(20, 1, kRed), is(20, 18, kRed), is(30, 18, kRed),
          is(18, 30, kRed), is(10, 38, kRed), clear(10, 10), clear(30, 10), clear(10, 30),
          clear(30, 30)}},
    });
    // Invert: the region over a red picture turns cyan; outside it stays red.
    run({{"invert what is under it",
          square()
              .region({{0, 20, {{0, 40}}}, {20, 40, {{0, 20}}}})
              .use_pen(kPsNull, 0, 0)
              .use_brush(kBsSolid, red)
              .rectangle(0, 0, 41, 41)
              .invert_region(0),
          40,
          40,
          {is(5, 5, kCyan), is(5, 35, kCyan), is(35, 35, kRed)}}});
}

// Slot numbers are fixed when a picture is written, so the player must hand them out the same way
// or later records name the wrong object. If the palette did not take slot 0, the red brush would
// sit in slot 1 and the pen in slot 2.
TEST(MetafilePlayer, ObjectTableAndSavedStates) {
    // A negative number counts back from the state saved last, a positive one counts from the
    // first. With red and then blue saved, both 1 and -2 mean red, while -1 would give blue. In
    // the window case, an extent still at 80 would end the box at pixel 19.
    run({
        {"a new object takes the lowest free slot",
         square()
             .objects(3)
             .pen(kPsNull, 0, 0)  // slot 0
             .select(0)
             .brush(kBsSolid, red)   // slot 1
             .brush(kBsSolid, blue)  // slot 2
             .remove(1)
             .brush(kBsSolid, green)  // slot 1 again
             .select(1)
             .rectangle(0, 0, 20, 20)
             .select(2)
             .rectangle(20, 20, 40, 40),
         40,
         40,
         {is(10, 10, kGreen), is(30, 30, kBlue)}},
        {"objects the player cannot draw still take their slot",
         square()
             .objects(4)
             .record(kCreatePalette, {0x0300, 0})  // slot 0
             .brush(kBsSolid, blue)                // slot 1
             .brush(kBsSolid, red)                 // slot 2
             .pen(kPsNull, 0, 0)                   // slot 3
             .select(3)
             .select(2)
             .rectangle(0, 0, 40, 40),
         40,
         40,
         {is(20, 20, kRed)}},
        {"restoring -1 brings back the brush saved last",
         filled(red).save().use_brush(kBsSolid, blue).restore(-1).rectangle(0, 0, 40, 40),
         40,
         40,
         {is(20, 20, kRed)}},
        {"restoring 1 brings back the first saved state",
         filled(red)
             .save()
             .use_brush(kBsSolid, blue)
             .save()
             .use_brush(kBsSolid, green)
             .restore(1)
             .rectangle(0, 0, 40, 40),
         40,
         40,
         {is(20, 20, kRed)}},
        {"restoring -2 skips the state saved last",
         filled(red)
             .save()
             .use_brush(kBsSolid, blue)
             .save()
             .use_brush(kBsSolid, green)
             .restore(-2)
             .rectangle(0, 0, 40, 40),
         40,
         40,
         {is(20, 20, kRed)}},
        {"restoring brings back the window",
         WmfWriter()
             .window_ext(40, 40)
             .save()
             .window_ext(80, 80)
             .restore(-1)
             .use_pen(kPsNull, 0, 0)
             .use_brush(kBsSolid, blue)
             .rectangle(0, 0, 40, 40),
         40,
         40,
         {is(39, 39, kBlue)}},
    });
}

// The modes combine the new colour with the pixel already there, bit by bit. With blue 0000FF
// below and red FF0000 on top, xor and merge give FF00FF, not xor gives 00FF00 and mask gives
// 000000. Black must come out opaque: is() compares the alpha too.
TEST(MetafilePlayer, RasterOperations) {
    // Blue on the left half, then a red rectangle over everything in the given mode.
    const auto over_blue = [](int mode) {
        // The right half is still transparent when the second rectangle comes, so there a mode
        // paints on nothing.
        return filled(blue)
            .rectangle(0, 0, 20, 40)
            .rop2(mode)
            .use_brush(kBsSolid, red)
            .rectangle(0, 0, 40, 40);
    };
    // The right half is sampled for modes whose result ignores the pixel below, and for no
    // operation, which must leave it clear.
    run({
        {"copy pen", over_blue(kR2CopyPen), 40, 40, {is(10, 20, kRed), is(30, 20, kRed)}},
        {"black", over_blue(kR2Black), 40, 40, {is(10, 20, kBlack), is(30, 20, kBlack)}},
        {"white", over_blue(kR2White), 40, 40, {is(10, 20, kWhite), is(30, 20, kWhite)}},
        {"no operation", over_blue(kR2Nop), 40, 40, {is(10, 20, kBlue), clear(30, 20)}},
        {"not copy pen", over_blue(kR2NotCopyPen), 40, 40, {is(10, 20, kCyan), is(30, 20, kCyan)}},
        {"not inverts what is there", over_blue(kR2Not), 40, 40, {is(10, 20, kYellow)}},
        {"xor pen", over_blue(kR2XorPen), 40, 40, {is(10, 20, kMagenta)}},
        {"not xor pen", over_blue(kR2NotXorPen), 40, 40, {is(10, 20, kGreen)}},
        {"mask pen", over_blue(kR2MaskPen), 40, 40, {is(10, 20, kBlack)}},
        {"merge pen", over_blue(kR2MergePen), 40, 40, {is(10, 20, kMagenta)}},
    });
}

// Which pixels are painted, as yes or no, so that hatch shapes can be tested by looking at
// neighbours.
struct Mask {
    int width;
    int height;
    std::vector<bool> painted;
    // A point outside the picture counts as unpainted, so a shape test may ask for x + 1 or y - 1
    // at the edge without a check of its own.
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && painted[y * width + x];
    }
};

// Painted means at least half covered, alpha 0x80 of 0xFF. Pixels are added row by row, the order
// in which at() works out its index.
Mask mask_of(cairo_surface_t* s) {
    Mask m{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), {}};
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) m.painted.push_back(alpha_of(pixel(s, x, y)) >= 0x80);
    }
    return m;
}

// Tests each hatch in four ways: every painted pixel has the neighbour its direction calls for,
// the painted share fits thin lines with gaps, no two hatches give the same mask, and an opaque
// background fills just the gaps.
TEST(MetafilePlayer, HatchedBrushesDrawLinesWithGaps) {
    struct Case {
        const char* name;
        int hatch;
        // Holds for every painted pixel (x, y) of the hatch.
        std::function<bool(const Mask&, int, int)> shape;
    };
    // At an edge the pixel a line would continue to lies outside, where at() says no, so edge
    // pixels are let through by their coordinates; 31 is the last row and column.
    const std::vector<Case> cases = {
        {"horizontal", kHsHorizontal,
         [](const Mask& m, int x, int y) { return m.at(x + 1, y) || x == 31; }},
        {"vertical", kHsVertical,
         [](const Mask& m, int x, int y) { return m.at(x, y + 1) || y == 31; }},
        {"forward diagonal runs down to the right", kHsFDiagonal,
         [](const Mask& m, int x, int y) {
             // The line goes on one down and one right. The pixel straight to the right must be
             // clear, or the line would be thicker than one pixel.
             return (m.at(x + 1, y + 1) || x == 31 || y == 31) && !m.at(x + 1, y);
         }},
        {"backward diagonal runs up to the right", kHsBDiagonal,
         [](const Mask& m, int x, int y) {
             // Going right this line climbs, so it leaves the picture at y = 0 and not at y = 31.
             return (m.at(x + 1, y - 1) || x == 31 || y == 0) && !m.at(x + 1, y);
         }},
        {"cross", kHsCross,
         [](const Mask& m, int x, int y) {
             // Only the corner is let through. A horizontal line has no right neighbour at x = 31,
             // so there the pixel below must be painted, as it is when a vertical line runs along
             // that column; y = 31 likewise needs a horizontal line along the last row.
             return m.at(x + 1, y) || m.at(x, y + 1) || (x == 31 && y == 31);
         }},
        {"diagonal cross", kHsDiagCross,
         [](const Mask& m, int x, int y) {
             // Going down, a pixel continues to the right or to the left, depending on which of
             // the two lines it is on.
             return m.at(x + 1, y + 1) || m.at(x - 1, y + 1) || y == 31 || x == 0 || x == 31;
         }},
    };
    // Masks of the hatches done so far. Comparing them catches styles drawn alike, which the shape
    // tests can let pass: a plain forward diagonal would satisfy the one for the diagonal cross.
    std::vector<std::vector<bool>> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = WmfWriter()
                                 .placeable(0, 0, 32, 32)
                                 .bk_mode(kTransparent)
                                 .use_pen(kPsNull, 0, 0)
                                 .use_brush(kBsHatched, red, c.hatch)
                                 .rectangle(0, 0, 32, 32);
        const Played p = play_bytes(picture.bytes(), 32, 32);
        const Mask m = mask_of(p.surface.get());
        int painted = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Unpainted pixels are passed over, so an empty picture would meet the shape test;
                // the count below rules that out.
                if (!m.at(x, y)) continue;
                ++painted;
                EXPECT_EQ(pixel(p.surface.get(), x, y), 0xFF000000u | kRed);
                EXPECT_TRUE(c.shape(m, x, y)) << "at " << x << ", " << y;
            }
        }
        // Lines one pixel wide, eight pixels apart: between an eighth and a quarter painted.
        EXPECT_GE(painted, 32 * 32 / 8);
        // Lines in one direction paint 4 x 32 = 128 pixels, the lower bound. The cross has two
        // such sets with 16 crossings counted once, 128 + 128 - 16 = 240, under the upper bound of
        // 256.
        EXPECT_LE(painted, 32 * 32 / 4);
        for (const auto& other : seen) EXPECT_NE(other, m.painted);
        seen.push_back(m.painted);

        // An opaque background fills the gaps with the background colour.
        const auto opaque = WmfWriter()
                                .placeable(0, 0, 32, 32)
                                .bk_mode(kOpaque)
                                .bk_color(green)
                                .use_pen(kPsNull, 0, 0)
                                .use_brush(kBsHatched, red, c.hatch)
                                .rectangle(0, 0, 32, 32);
        const Played q = play_bytes(opaque.bytes(), 32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The mask comes from the transparent picture, so the lines must fall on the same
                // pixels with either background.
                EXPECT_EQ(pixel(q.surface.get(), x, y), 0xFF000000u | (m.at(x, y) ? kRed : kGreen));
            }
        }
    }
}

// Counts the painted pixels along a horizontal line. Exact dash lengths are not pinned down, only
// a range for each style, but no two dashed styles may give the same row.
TEST(MetafilePlayer, PenStylesDashAlongTheLine) {
    struct Case {
        const char* name;
        int style;
        int min_painted;  // of the 60 pixels along the line
        int max_painted;
    };
    const std::vector<Case> cases = {
        {"solid", kPsSolid, 60, 60},
        {"inside frame", kPsInsideFrame, 60, 60},
        {"null", kPsNull, 0, 0},
        {"dash", kPsDash, 30, 54},
        {"dot", kPsDot, 12, 48},
        {"dash dot", kPsDashDot, 20, 50},
        {"dash dot dot", kPsDashDotDot, 20, 50},
    };
    std::vector<std::vector<bool>> dashed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = [&](int bk_mode) {
            return WmfWriter()
                .placeable(0, 0, 60, 5)
                .bk_mode(bk_mode)
                .bk_color(green)
                .use_pen(c.style, 0, red)
                .polyline({{0, 2}, {60, 2}})
                .bytes();
        };
        const Played p = play_bytes(line(kTransparent), 60, 5);
        std::vector<bool> row;
        int painted = 0;
        for (int x = 0; x < 60; ++x) {
            row.push_back(alpha_of(pixel(p.surface.get(), x, 2)) >= 0x80);
            painted += row.back();
            // Two rows above the line nothing may be painted, so the counts cannot come from a
            // fill or a thick pen.
            EXPECT_EQ(alpha_of(pixel(p.surface.get(), x, 0)), 0);
        }
        EXPECT_GE(painted, c.min_painted);
        EXPECT_LE(painted, c.max_painted);
        // True for the dashed styles alone: solid and inside frame have a maximum of 60, the null
        // pen a minimum of 0.
        if (c.min_painted > 0 && c.max_painted < 60) {
            for (const auto& other : dashed) EXPECT_NE(other, row);
            dashed.push_back(row);
            // With an opaque background the gaps take the background colour.
            const Played q = play_bytes(line(kOpaque), 60, 5);
            for (int x = 0; x < 60; ++x) {
                if (row[x]) continue;
                EXPECT_EQ(pixel(q.surface.get(), x, 2), 0xFF000000u | kGreen) << "at " << x;
            }
        }
    }
}

// Each picture asks for something the player cannot do, or not exactly. The reports must match in
// number and order, while each expected string need only occur somewhere in its message.
TEST(MetafilePlayer, ReportsWhatItCannotObey) {
    struct Case {
        const char* name;
        WmfWriter picture;
        std::vector<std::string> problems;
    };
    // A restore also removes the state it brings back and those saved later: after two saves,
    // restore(1) leaves nothing, so restore(-1) reports 0 saved. With the denominator before the
    // numerator, {0, 1, 1, 1} divides the height by zero and {1, 0, 1, 1} makes it 10 * 0 / 1 = 0.
    // A report need not mean a refusal: drawing mode 2, pen style 7 and brush style 3 are still
    // drawn, in a simpler form.
    const std::vector<Case> cases = {
        {"select of an empty slot",
         WmfWriter().objects(4).select(2),
         {"META_SELECTOBJECT: cannot select object 2: the slot is empty"}},
        {"select outside the table",
         WmfWriter().objects(2).select(5),
         {"cannot select object 5: the table has 2 slots"}},
        {"delete of an empty slot",
         WmfWriter().objects(2).remove(0),
         {"META_DELETEOBJECT: cannot delete object 0: the slot is empty"}},
        {"delete twice",
         WmfWriter().objects(2).pen(kPsSolid, 0, 0).remove(0).remove(0),
         {"cannot delete object 0: the slot is empty"}},
        {"creating when the table is full",
         WmfWriter().objects(1).pen(kPsSolid, 0, 0).brush(kBsSolid, 0),
         {"META_CREATEBRUSHINDIRECT: the object table of 1 slots is full"}},
        {"restoring with nothing saved",
         WmfWriter().restore(-1),
         {"cannot restore saved state -1 with 0 saved"}},
        {"restoring state 0",
         WmfWriter().save().restore(0),
         {"cannot restore saved state 0 with 1 saved"}},
        {"restoring beyond the saved states",
         WmfWriter().save().restore(2).restore(-2),
         {"cannot restore saved state 2 with 1 saved", "cannot restore saved state -2"}},
        {"a restored state and those after it are gone",
         WmfWriter().save().save().restore(1).restore(-1),
         {"cannot restore saved state -1 with 0 saved"}},
        {"zero window extent", WmfWriter().window_ext(0, 10), {"window extent 0 x 10 is ignored"}},
        {"scaling the window by a zero denominator",
         WmfWriter().window_ext(10, 10).record(kScaleWindowExt, {0, 1, 1, 1}),
         {"zero denominator"}},
        {"scaling the window to nothing",
         WmfWriter().window_ext(10, 10).record(kScaleWindowExt, {1, 0, 1, 1}),
         {"scaled window extent is zero"}},
        // The 8-pixel viewport grows to 262,136 pixels, then would pass 2^31.
        {"scaling the viewport past any device",
         WmfWriter()
             .window_ext(10, 10)
             .record(kScaleViewportExt, {1, 32767, 1, 32767})
             .record(kScaleViewportExt, {1, 32767, 1, 32767}),
         {"scaled viewport extent is zero or too large"}},
        {"unknown modes",
         WmfWriter().map_mode(9).fill_mode(3).bk_mode(0).rop2(17),
         {"unknown map mode 9", "unknown polygon fill mode 3", "unknown background mode 0",
          "unknown drawing mode 17"}},
        {"raster operation drawn approximately",
         WmfWriter().rop2(2),
         {"drawing mode 2 is drawn as R2_COPYPEN"}},
        {"selecting an object the player does not draw",
         WmfWriter().objects(1).record(0x02FD, {0, 0, 0, 0, 0, 0}).select(0),
         {"(made by META_CREATEBITMAPINDIRECT) cannot be selected"}},
        {"a pen style only newer formats have",
         WmfWriter().pen(7, 0, 0),
         {"pen style 7 is drawn as a solid pen"}},
        {"a pattern brush style in an indirect brush",
         WmfWriter().brush(3, 0),
         {"brush style 3 is drawn as a solid brush"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 8 x 8 size matters: it is the viewport that the scaling case starts from.
        const Played p = play_bytes(c.picture.bytes(), 8, 8);
        // Stops here on a wrong count, since the loop below indexes the reports by the number
        // expected.
        ASSERT_EQ(p.result.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_NE(p.result.problems[i].message.find(c.problems[i]), std::string::npos)
                << p.result.problems[i].message;
        }
    }
}

// Records that draw nothing anyway, such as a comment, a new page or the mapper flags, must not be
// counted, or the totals would suggest a loss where there is none.
TEST(MetafilePlayer, CountsSkippedRecordsByFunction) {
    const auto picture = WmfWriter()
                             .record(kTextOut, {2, 'h' | ('i' << 8), 0, 0})
                             .record(0x0999, {0, 0})  // no function of the format
                             .record(kTextOut, {2, 'h' | ('i' << 8), 0, 0})
                             .record(kEscape, {0x000F, 2, 0})  // a comment: nothing to skip
                             .record(kEscape, {0x0001, 0})     // a new page: neither
                             .record(kEscape, {0x0025, 2, 0})  // PostScript: skipped
                             .record(kSetTextColor, {0, 0})
                             // State that changes nothing drawn, or is honoured: not skipped.
                             .record(kSetMapperFlags, {1, 0})
                             .record(kSetRelAbs, {1})
                             .record(kSetStretchBltMode, {3});
    PlayOptions no_text;
    // With text switched off the two text records count as skipped instead of being drawn.
    no_text.draw_text = false;
    const Played p = play_bytes(picture.bytes(), 8, 8, no_text);
    const std::map<Function, std::size_t> expected = {
        {Function::TextOut, 2}, {static_cast<Function>(0x0999), 1}, {Function::Escape, 1}};
    EXPECT_EQ(p.result.skipped, expected);
    EXPECT_EQ(p.result.skipped_escapes, (std::map<std::uint16_t, std::size_t>{{0x0025, 1}}));
    // 2 + 1 + 1: the PostScript escape is counted once, under its function; the map of escapes
    // only tells which one it was.
    EXPECT_EQ(p.result.skipped_count(), 4u);
    EXPECT_TRUE(p.result.problems.empty());
}

// The budget is in multiples of the picture's area. Three red rectangles cover it three times,
// within 3.5; the blue one would make it four, so it is not drawn and red stays.
TEST(MetafilePlayer, StopsWhenThePicturePaintsFarMoreThanItsArea) {
    auto picture = filled(red);
    for (int i = 0; i < 3; ++i) picture.rectangle(0, 0, 40, 40);
    picture.use_brush(kBsSolid, blue).rectangle(0, 0, 40, 40);
    PlayOptions options;
    options.area_budget = 3.5;
    const Played p = play_bytes(picture.bytes(), 40, 40, options);
    EXPECT_TRUE(p.result.budget_exhausted);
    EXPECT_EQ(pixel(p.surface.get(), 20, 20), 0xFF000000u | kRed);
    ASSERT_EQ(p.result.problems.size(), 1u);
    EXPECT_NE(p.result.problems[0].message.find("drawing stopped"), std::string::npos);

    // The same bytes with the default budget: all four are drawn, so it was the option that
    // stopped the first playing.
    const Played unlimited = play_bytes(picture.bytes(), 40, 40);
    EXPECT_FALSE(unlimited.result.budget_exhausted);
    EXPECT_EQ(pixel(unlimited.surface.get(), 20, 20), 0xFF000000u | kBlue);
}

// Extents of one unit, huge pens, long dashed lines: drawing finishes without Cairo errors.
TEST(MetafilePlayer, SurvivesExtremeValues) {
    // In a window of one unit each unit is 64 pixels, so coordinates at the ends of the 16-bit
    // range lie millions of pixels away. The two scalings would take the window height from 32767
    // to its cube, far past 32 bits. The last shapes have no width, and the ellipse no height
    // either.
    const auto picture = WmfWriter()
                             .window_ext(1, 1)
                             .use_pen(kPsDot, 0, red)
                             .polyline({{-32768, -32768}, {32767, 32767}, {-32768, 32767}})
                             .use_pen(kPsDashDotDot, 32767, blue)
                             .polyline({{-32768, 0}, {32767, 0}})
                             .ellipse(-32768, -32768, 32767, 32767)
                             .arc_like(kPie, -32768, -32768, 32767, 1, {0, 0}, {0, 0})
                             .round_rect(-32768, -32768, 32767, 32767, 32767, -32768)
                             .window_ext(-1, 32767)
                             .record(kScaleWindowExt, {1, 32767, 1, 32767})
                             .record(kScaleWindowExt, {1, 32767, 1, 32767})
                             .rectangle(0, 0, 1, 1)
                             .ellipse(5, 5, 5, 5)
                             .arc_like(kArc, 5, 5, 5, 9, {5, 5}, {5, 5});
    const Played p = play_bytes(picture.bytes(), 64, 64);
    for (const auto& problem : p.result.problems) {
        // Reports are allowed here; only one that names cairo fails.
        EXPECT_EQ(problem.message.find("cairo"), std::string::npos) << problem.message;
    }
    // Guards against passing by drawing nothing at all: the huge ellipse covers the centre.
    EXPECT_NE(alpha_of(pixel(p.surface.get(), 32, 32)), 0);
}

// One side out of range is enough to refuse a size, whether zero, negative or one past the
// maximum.
TEST(MetafileRender, RefusesSizesOutsideItsRange) {
    const Metafile m = read(WmfWriter().bytes());
    for (const auto& [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {kMaxRenderSide + 1, 1}}) {
        EXPECT_THROW(render(m, w, h), std::invalid_argument) << w << " x " << h;
    }
    const SurfacePtr s = render(m, 3, 2);
    EXPECT_EQ(cairo_image_surface_get_width(s.get()), 3);
    EXPECT_EQ(cairo_image_surface_get_height(s.get()), 2);
    // pixel() reads four bytes a pixel, so render() must keep to this format.
    EXPECT_EQ(cairo_image_surface_get_format(s.get()), CAIRO_FORMAT_ARGB32);
}

// play() draws into the caller's context at its current origin, clipped to the target box.
TEST(MetafilePlayer, DrawsIntoTheCallersRectangleOnly) {
    // The rectangle runs well past the 40 unit box. At 10 / 40 = 0.25 pixels a unit from (10, 10)
    // it would span the whole 30 x 30 surface, so only the clip keeps the outside clear.
    const Metafile m = read(filled(blue).rectangle(-40, -40, 80, 80).bytes());
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 30));
    cairo_t* cr = cairo_create(s.get());
    cairo_translate(cr, 10, 10);
    play(m, cr, 10, 10);
    cairo_matrix_t matrix;
    // Read before the context is destroyed: play() has to leave the caller's matrix as it found
    // it, so x0 is still 10.
    cairo_get_matrix(cr, &matrix);
    // The surface has its own reference, so its pixels can be read after the context is gone.
    cairo_destroy(cr);
    EXPECT_EQ(matrix.x0, 10);
    check_pixel(s.get(), is(10, 10, kBlue));
    check_pixel(s.get(), is(19, 19, kBlue));
    check_pixel(s.get(), clear(9, 9));
    check_pixel(s.get(), clear(20, 20));
}

}  // namespace
