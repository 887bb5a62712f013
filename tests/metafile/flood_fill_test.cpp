// Flood fills: the area reached from the start point, out to a border colour or as far as a
// surface colour goes, filled with the brush; their cost counted against the picture's budget;
// and a painter that cannot read back what it drew leaving them out, and saying so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"
#include "forms/painter/painter.h"
#include "pixels.h"
#include "wmf_writer.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;
namespace paint = forms::painter;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

constexpr int kBorder = 0, kSurface = 1;

WmfWriter& flood(WmfWriter& w, int x, int y, std::uint32_t colour) {
    return w.flood_fill(x, y, colour);
}
WmfWriter& ext_flood(WmfWriter& w, int type, int x, int y, std::uint32_t colour) {
    return w.ext_flood_fill(type, x, y, colour);
}

// On a 40 x 40 picture, one unit a pixel: a black-outlined box (10..30) holding a red square
// (14..20) and a blue one beside it (20..26) on the white inside.
WmfWriter boxes() {
    WmfWriter w;
    w.placeable(0, 0, 40, 40)
        .use_pen(kPsSolid, 1, rgb(0, 0, 0))
        .use_brush(kBsSolid, rgb(255, 255, 255))
        .rectangle(10, 10, 30, 30)
        .use_pen(kPsNull, 0, 0)
        .use_brush(kBsSolid, rgb(255, 0, 0))
        .rectangle(14, 14, 20, 20)
        .use_brush(kBsSolid, rgb(0, 0, 255))
        .rectangle(20, 14, 26, 20)
        .use_brush(kBsSolid, rgb(0, 255, 0));
    return w;
}

TEST(MetafileFloodFill, FillsToABorderOrAcrossASurface) {
    struct Case {
        const char* name;
        WmfWriter picture;
        std::vector<Expect> expected;
    };
    auto border = boxes();
    auto ext_border = boxes();
    auto surface = boxes();
    auto white_surface = boxes();
    auto on_the_border = boxes();
    auto off_the_surface = boxes();
    const std::vector<Case> cases = {
        // Everything inside the black outline turns green, the squares too; outside stays clear.
        {"META_FLOODFILL to black",
         flood(border, 12, 25, rgb(0, 0, 0)),
         {is(12, 25, kGreen), is(16, 16, kGreen), is(24, 16, kGreen), is(28, 28, kGreen),
          touched(10, 20, kBlack), clear(5, 5), clear(35, 20)}},
        {"META_EXTFLOODFILL to black",
         ext_flood(ext_border, kBorder, 12, 25, rgb(0, 0, 0)),
         {is(12, 25, kGreen), is(16, 16, kGreen), is(24, 16, kGreen), clear(5, 5)}},
        // The red square alone, not the blue one it touches nor the white around it.
        {"META_EXTFLOODFILL of red",
         ext_flood(surface, kSurface, 16, 16, rgb(255, 0, 0)),
         {is(15, 15, kGreen), is(19, 19, kGreen), is(21, 16, kBlue), is(12, 12, kWhite)}},
        // The white inside, round the squares and up to the outline, and nothing beyond it.
        {"META_EXTFLOODFILL of white",
         ext_flood(white_surface, kSurface, 12, 12, rgb(255, 255, 255)),
         {is(12, 12, kGreen), is(28, 28, kGreen), is(16, 16, kRed), is(24, 16, kBlue),
          clear(5, 5)}},
        {"a start on the border fills nothing",
         flood(on_the_border, 16, 16, rgb(255, 0, 0)),
         {is(16, 16, kRed), is(12, 12, kWhite)}},
        {"a start off the surface fills nothing",
         ext_flood(off_the_surface, kSurface, 12, 12, rgb(0, 0, 255)),
         {is(12, 12, kWhite), is(24, 16, kBlue)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayResult result;
        const auto surface_drawn =
            render(read(c.picture.bytes(), Strictness::Strict), 40, 40, &result);
        EXPECT_TRUE(result.skipped.empty());
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().message;
        for (const Expect& e : c.expected) check_pixel(surface_drawn.get(), e);
    }
}

// Where nothing is drawn the page is white; a fill there stays inside the clip.
TEST(MetafileFloodFill, TakesTheUndrawnPageAsWhiteAndKeepsToTheClip) {
    WmfWriter w;
    w.placeable(0, 0, 40, 40)
        .intersect_clip(0, 0, 30, 30)
        .use_pen(kPsNull, 0, 0)
        .use_brush(kBsSolid, rgb(0, 0, 255));
    ext_flood(w, kSurface, 5, 5, rgb(255, 255, 255));
    const auto surface = render(read(w.bytes(), Strictness::Strict), 40, 40);
    check_pixel(surface.get(), is(5, 5, kBlue));
    check_pixel(surface.get(), is(29, 29, kBlue));
    check_pixel(surface.get(), clear(35, 35));
    check_pixel(surface.get(), clear(5, 35));
}

// However far from its start the area goes: a comb of black teeth on a 300 x 200 picture, the
// fill starting at one end of the white between them and going round every tooth.
TEST(MetafileFloodFill, GoesAsFarAsTheAreaDoes) {
    WmfWriter w;
    w.placeable(0, 0, 300, 200).use_pen(kPsNull, 0, 0).use_brush(kBsSolid, rgb(0, 0, 0));
    for (int x = 20; x < 280; x += 40) {
        w.rectangle(x, x % 80 == 20 ? 0 : 20, x + 20, x % 80 == 20 ? 180 : 200);
    }
    w.use_brush(kBsSolid, rgb(0, 0, 255));
    flood(w, 5, 5, rgb(0, 0, 0));
    const auto surface = render(read(w.bytes(), Strictness::Strict), 300, 200);
    for (const Expect& e : {is(5, 5, kBlue), is(30, 190, kBlue), is(70, 5, kBlue),
                            is(290, 195, kBlue), is(30, 100, kBlack), is(270, 100, kBlack)}) {
        check_pixel(surface.get(), e);
    }
}

// Each fill costs the area it may reach, so a file of fills over the whole picture stops once
// the budget is spent, and says so.
TEST(MetafileFloodFill, CountsAgainstTheBudget) {
    WmfWriter w;
    w.placeable(0, 0, 64, 64).use_brush(kBsSolid, rgb(255, 0, 0));
    for (int i = 0; i < 400; ++i) flood(w, 32, 32, rgb(1, 2, 3));
    PlayResult result;
    render(read(w.bytes()), 64, 64, &result);
    EXPECT_TRUE(result.budget_exhausted);
    bool said = false;
    for (const auto& p : result.problems) {
        said = said || p.message.find("paints more than its area allows") != std::string::npos;
    }
    EXPECT_TRUE(said);
}

// Records what is filled; reads nothing back.
class NoReadBack : public paint::Painter {
  public:
    void fill(const paint::Path&, paint::FillRule, const paint::Brush&) override { ++fills; }
    void stroke(const paint::Path&, const paint::Pen&) override {}
    void paint(const paint::Ink&) override {}
    void clip(const paint::Path&, paint::FillRule) override {}
    void save() override {}
    void restore() override {}
    std::optional<std::string> failure() const override { return std::nullopt; }
    int fills = 0;
};

TEST(MetafileFloodFill, IsReportedNotDrawnWhereThePainterCannotReadBack) {
    WmfWriter w;
    w.placeable(0, 0, 40, 40).use_brush(kBsSolid, rgb(0, 255, 0));
    flood(w, 5, 5, rgb(0, 0, 0));
    ext_flood(w, kSurface, 5, 5, rgb(255, 255, 255));
    NoReadBack painter;
    const PlayResult result = play(read(w.bytes()), painter, 40, 40);
    EXPECT_EQ(painter.fills, 0);
    EXPECT_EQ(result.skipped.at(Function::FloodFill), 1u);
    EXPECT_EQ(result.skipped.at(Function::ExtFloodFill), 1u);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].message.find("cannot read back"), std::string::npos);
}

}  // namespace
