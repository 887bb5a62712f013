// What a file may cost: the pixels its bitmaps decode to, all of them together, and the source
// pixels a stretch reads, whatever sizes the records claim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile/player.h"
#include "forms/metafile_cairo/render.h"
#include "pixels.h"
#include "wmf_writer.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;
namespace paint = forms::painter;

bool has(const std::vector<Problem>& problems, const std::string& text) {
    for (const auto& p : problems) {
        if (p.message.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string all(const std::vector<Problem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.message + "\n";
    return out;
}

// An 8-bit run-length bitmap of one colour whose runs say nothing but "end of bitmap".
std::vector<std::uint8_t> empty_rle(int width, int height) {
    return dib_bytes({.width = width,
                      .height = height,
                      .bits = 8,
                      .compression = 1,
                      .palette = {0xFF0000},
                      .data = {0, 1}});
}

// A 4096 x 4096 run-length bitmap whose runs do cover every pixel: red runs of 255 and one of
// 16 a line, then the end of the line.
std::vector<std::uint8_t> full_rle() {
    std::vector<std::uint8_t> runs;
    for (int line = 0; line < 4096; ++line) {
        for (int i = 0; i < 16; ++i) runs.insert(runs.end(), {255, 0});
        runs.insert(runs.end(), {16, 0, 0, 0});
    }
    runs.insert(runs.end(), {0, 1});
    return dib_bytes({.width = 4096,
                      .height = 4096,
                      .bits = 8,
                      .compression = 1,
                      .palette = {0xFF0000},
                      .data = runs});
}

TEST(MetafileBudget, RunLengthBitmapsClaimingMoreThanTheirRunsAreRefusedBeforeDecoding) {
    // 64 records of 75 bytes, each claiming 4096 x 4096 pixels: 4 GB decoded, were it believed.
    WmfWriter w;
    w.placeable(0, 0, 100, 100);
    for (int i = 0; i < 64; ++i) {
        w.stretch_dib(kSrcCopy, {0, 0, 4096, 4096}, {0, 0, 100, 100}, empty_rle(4096, 4096));
    }
    const auto bytes = w.bytes();
    const Metafile picture = read(bytes);
    EXPECT_TRUE(picture.records.empty());
    ASSERT_EQ(picture.warnings.size(), 1u) << all(picture.warnings);
    EXPECT_TRUE(has(picture.warnings,
                    "the META_STRETCHDIB record: bitmap of 4096 x 4096 pixels cannot come from 2 "
                    "bytes of runs"))
        << all(picture.warnings);
    EXPECT_EQ(picture.warnings[0].offset, 22u + 18 + 6 + 22 + 4);  // the bitmap's width

    // As many pixels as its runs can describe are believed.
    struct Case {
        int width, height;
        bool accepted;
    };
    for (const Case c : {Case{256, 256, true}, Case{256, 257, true}, Case{257, 257, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto one =
            WmfWriter()
                .placeable(0, 0, 2, 2)
                .stretch_dib(kSrcCopy, {0, 0, 2, 2}, {0, 0, 2, 2}, empty_rle(c.width, c.height))
                .bytes();
        EXPECT_EQ(read(one).records.size(), c.accepted ? 1u : 0u);
    }
}

TEST(MetafileBudget, TheBitmapsOfAFileShareOneBudget) {
    // Two honest 4096 x 4096 bitmaps in 300 KB: the first fits, the second would pass the
    // file's share, so it and what follows are skipped with one warning at its record.
    const auto bitmap = full_rle();
    const auto bytes = WmfWriter()
                           .placeable(0, 0, 64, 64)
                           .stretch_dib(kSrcCopy, {0, 0, 4096, 4096}, {0, 0, 64, 64}, bitmap)
                           .stretch_dib(kSrcCopy, {0, 0, 4096, 4096}, {0, 0, 64, 64}, bitmap)
                           .rectangle(0, 0, 10, 10)
                           .bytes();
    const Metafile picture = read(bytes, Strictness::Strict);
    ASSERT_EQ(picture.records.size(), 1u);
    ASSERT_EQ(picture.warnings.size(), 1u) << all(picture.warnings);
    EXPECT_TRUE(has(picture.warnings,
                    "the META_STRETCHDIB record: bitmap of 4096 x 4096 pixels takes the file's "
                    "bitmaps past their budget"))
        << all(picture.warnings);
    EXPECT_TRUE(has(picture.warnings, "the rest of the file is skipped"));
    const std::size_t second = 22 + 18 + 6 + 22 + bitmap.size() + (bitmap.size() % 2) + 6 + 22;
    EXPECT_EQ(picture.warnings[0].offset, second);
    // The one that was read draws.
    const auto surface = render(picture, 64, 64);
    check_pixel(surface.get(), is(32, 32, 0xFF0000));
}

// Records what the player asks to draw.
class ImageSizes : public paint::Painter {
  public:
    void fill(const paint::Path&, paint::FillRule, const paint::Brush&) override {}
    void stroke(const paint::Path&, const paint::Pen&) override {}
    void paint(const paint::Ink&) override {}
    void clip(const paint::Path&, paint::FillRule) override {}
    void save() override {}
    void restore() override {}
    std::optional<std::string> failure() const override { return std::nullopt; }
    bool image(const paint::Image& image, double, double, double width, double height,
               paint::Blend) override {
        largest = std::max(largest, static_cast<long long>(image.width) * image.height);
        drawn_width = width;
        drawn_height = height;
        ++images;
        return true;
    }
    long long largest = 0;
    double drawn_width = 0;
    double drawn_height = 0;
    int images = 0;
};

TEST(MetafileBudget, AStretchReadsOnlyWhatItsDestinationShows) {
    const auto one_pixel = dib_bytes({.width = 1, .height = 1, .bits = 24, .data = {0, 0, 255, 0}});
    const auto big = dib_bytes({.width = 512,
                                .height = 512,
                                .bits = 1,
                                .palette = {0x000000, 0xFFFFFF},
                                .data = std::vector<std::uint8_t>(512 * 64, 0xFF)});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> dib;
        std::array<int, 4> source, dest;
        long long most;  // pixels of the image handed to the painter
    };
    const std::vector<Case> cases = {
        // 16.7 million pixels of source, most of them outside the bitmap, onto one pixel.
        {"onto one pixel", one_pixel, {0, 0, 4096, 4096}, {0, 0, 1, 1}, 1},
        {"a large bitmap reduced", big, {0, 0, 512, 512}, {0, 0, 8, 8}, 64},
        // Only the part inside the target: 100 x 100 of the 512 x 512 source.
        {"mostly outside the target", big, {0, 0, 512, 512}, {0, 0, 512, 512}, 100 * 100},
        {"enlarged", one_pixel, {0, 0, 1, 1}, {0, 0, 100, 100}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = read(WmfWriter()
                                      .placeable(0, 0, 100, 100)
                                      .stretch_dib(kSrcCopy, c.source, c.dest, c.dib)
                                      .bytes());
        ImageSizes painter;
        play(picture, painter, 100, 100);
        EXPECT_EQ(painter.images, 1);
        EXPECT_LE(painter.largest, c.most);
    }

    // A thousand of them onto one pixel each draw their pixel, at no more cost than that, and
    // say once that the source reaches outside the bitmap.
    WmfWriter w;
    w.placeable(0, 0, 100, 100);
    for (int i = 0; i < 1000; ++i) {
        w.stretch_dib(kSrcCopy, {0, 0, 4096, 4096}, {i % 100, i / 100, 1, 1}, one_pixel);
    }
    PlayResult result;
    ImageSizes painter;
    result = play(read(w.bytes()), painter, 100, 100);
    EXPECT_EQ(painter.images, 1000);
    EXPECT_EQ(painter.largest, 1);
    EXPECT_FALSE(result.budget_exhausted);
    ASSERT_EQ(result.problems.size(), 1u) << all(result.problems);
    EXPECT_TRUE(has(result.problems, "reaches outside the bitmap of 1 x 1"));
}

TEST(MetafileBudget, ReducedBitmapsCountTheirReadsAgainstTheArea) {
    // Each record paints the whole target, one area, and reads as much again (sixteen pixels
    // of a 512 x 512 source for each one painted): with the budget at 8 areas, 4 draw, where 8
    // would if the reads were free.
    const auto big = dib_bytes({.width = 512,
                                .height = 512,
                                .bits = 1,
                                .palette = {0x000000, 0xFFFFFF},
                                .data = std::vector<std::uint8_t>(512 * 64, 0xAA)});
    WmfWriter w;
    w.placeable(0, 0, 64, 64);
    for (int i = 0; i < 20; ++i) w.stretch_dib(kSrcCopy, {0, 0, 512, 512}, {0, 0, 64, 64}, big);
    ImageSizes painter;
    const auto result = play(read(w.bytes()), painter, 64, 64, PlayOptions{.area_budget = 8});
    EXPECT_TRUE(result.budget_exhausted);
    EXPECT_GE(painter.images, 4);
    EXPECT_LT(painter.images, 8);
}

}  // namespace
