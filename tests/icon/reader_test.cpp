// The icon reader: on the program's own icon (checked pixel by pixel against its grids),
// on small icons of every bit depth built here, and on a table of malformed files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "assets/icon.h"
#include "forms/icon/icon.h"
#include "grid.h"

namespace {

using forms::icon::Colour;
using forms::icon::Error;
using forms::icon::Image;
using Bytes = std::vector<std::uint8_t>;

// The standard 16-colour palette, in its usual order.
const std::array<Colour, 16> standard_16 = {{{0x00, 0x00, 0x00},
                                             {0x80, 0x00, 0x00},
                                             {0x00, 0x80, 0x00},
                                             {0x80, 0x80, 0x00},
                                             {0x00, 0x00, 0x80},
                                             {0x80, 0x00, 0x80},
                                             {0x00, 0x80, 0x80},
                                             {0xC0, 0xC0, 0xC0},
                                             {0x80, 0x80, 0x80},
                                             {0xFF, 0x00, 0x00},
                                             {0x00, 0xFF, 0x00},
                                             {0xFF, 0xFF, 0x00},
                                             {0x00, 0x00, 0xFF},
                                             {0xFF, 0x00, 0xFF},
                                             {0x00, 0xFF, 0xFF},
                                             {0xFF, 0xFF, 0xFF}}};

Bytes program_icon_bytes() {
    const auto files = assets::icon::files();
    if (files.size() != 1 || files[0].name != "Sample.ico") return {};
    return {files[0].bytes.begin(), files[0].bytes.end()};
}

std::string grid_path(const char* name) { return std::string(ICON_GRID_DIR) + "/" + name; }

void expect_image_matches_grid(const Image& image, const icon_test::Grid& grid) {
    ASSERT_EQ(image.width, grid.width);
    ASSERT_EQ(image.height, grid.height);
    ASSERT_EQ(image.bit_count, grid.bits);
    const std::vector<Colour> palette =
        grid.bits == 1 ? std::vector<Colour>{{0, 0, 0}, {255, 255, 255}}
                       : std::vector<Colour>(standard_16.begin(), standard_16.end());
    ASSERT_EQ(image.palette, palette);
    int opaque = 0;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            const forms::icon::Pixel& p = image.pixel(x, y);
            const auto i = static_cast<std::size_t>(y * grid.width + x);
            if (grid.transparent(x, y)) {
                EXPECT_EQ(image.mask[i], 1);
                EXPECT_EQ(image.indices[i], 0);
                EXPECT_EQ(p.alpha, 0);
            } else {
                ++opaque;
                const int index = grid.index(x, y);
                const Colour c = palette.at(static_cast<std::size_t>(index));
                EXPECT_EQ(image.mask[i], 0);
                EXPECT_EQ(image.indices[i], index);
                EXPECT_EQ((std::array<int, 4>{p.red, p.green, p.blue, p.alpha}),
                          (std::array<int, 4>{c.red, c.green, c.blue, 255}));
            }
        }
    }
    // A picture, not an empty or a solid square.
    EXPECT_GT(opaque, grid.width * grid.height / 4);
    EXPECT_LT(opaque, grid.width * grid.height);
}

TEST(ProgramIcon, HoldsThreeImagesThatMatchTheirGrids) {
    const Bytes bytes = program_icon_bytes();
    ASSERT_FALSE(bytes.empty()) << "Sample.ico is not embedded";
    const forms::icon::Icon icon = forms::icon::read(bytes);
    ASSERT_EQ(icon.images.size(), 3u);
    const char* grids[] = {"sample-32x32-1bit.txt", "sample-32x32-4bit.txt",
                           "sample-16x16-4bit.txt"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(grids[i]);
        expect_image_matches_grid(icon.images[i], icon_test::read_grid(grid_path(grids[i])));
    }
}

TEST(ProgramIcon, ColourGridsUseTheColoursOfTheDrawing) {
    // Black outline, grey shadow, silver frame, aqua title bar, white client area.
    for (const char* name : {"sample-32x32-4bit.txt", "sample-16x16-4bit.txt"}) {
        SCOPED_TRACE(name);
        const icon_test::Grid grid = icon_test::read_grid(grid_path(name));
        std::array<int, 16> used{};
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < grid.width; ++x) {
                if (!grid.transparent(x, y)) ++used.at(static_cast<std::size_t>(grid.index(x, y)));
            }
        }
        for (int index : {0, 7, 8, 14, 15}) EXPECT_GT(used[static_cast<std::size_t>(index)], 0);
        // The title bar sits above the client area.
        int aqua_top = grid.height, white_top = grid.height;
        for (int y = grid.height - 1; y >= 0; --y) {
            for (int x = 0; x < grid.width; ++x) {
                if (grid.transparent(x, y)) continue;
                if (grid.index(x, y) == 14) aqua_top = y;
                if (grid.index(x, y) == 15) white_top = y;
            }
        }
        EXPECT_LT(aqua_top, white_top);
    }
}

TEST(ProgramIcon, FindPrefersTheImageWithMoreColours) {
    const forms::icon::Icon icon = forms::icon::read(program_icon_bytes());
    ASSERT_EQ(icon.images.size(), 3u);
    EXPECT_EQ(forms::icon::find(icon, 32, 32), &icon.images[1]);
    EXPECT_EQ(forms::icon::find(icon, 16, 16), &icon.images[2]);
    EXPECT_EQ(forms::icon::find(icon, 48, 48), nullptr);
}

// Icons of other depths and sizes, written here from their pixel values.
struct Picture {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<Colour> palette;  // written as the colour table
    std::uint32_t colours_used = 0;
    // Index for up to 8 bits, 0xAARRGGBB above.
    std::function<std::uint32_t(int x, int y)> value;
    std::function<bool(int x, int y)> masked = [](int, int) { return false; };
};

Picture picture(int width, int height, int bits, std::vector<Colour> palette = {}) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.palette = std::move(palette);
    return p;
}

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

Bytes bitmap(const Picture& pic) {
    Bytes b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(pic.width));
    put32(b, static_cast<std::uint32_t>(pic.height * 2));
    put16(b, 1);
    put16(b, static_cast<unsigned>(pic.bits));
    for (int i = 0; i < 3; ++i) put32(b, 0);
    put32(b, 0);
    put32(b, pic.colours_used);
    put32(b, 0);
    for (const Colour& c : pic.palette) {
        b.insert(b.end(), {c.blue, c.green, c.red, 0});
    }
    const std::size_t colour_stride =
        (static_cast<std::size_t>(pic.width * pic.bits) + 31) / 32 * 4;
    const std::size_t mask_stride = (static_cast<std::size_t>(pic.width) + 31) / 32 * 4;
    for (int row = pic.height - 1; row >= 0; --row) {
        Bytes line(colour_stride, 0);
        for (int x = 0; x < pic.width; ++x) {
            const std::uint32_t v = pic.value(x, row);
            if (pic.bits <= 8) {
                const int bit = x * pic.bits;
                line[static_cast<std::size_t>(bit / 8)] |=
                    static_cast<std::uint8_t>(v << (8 - pic.bits - bit % 8));
            } else {
                const auto at = static_cast<std::size_t>(x * pic.bits / 8);
                line[at] = static_cast<std::uint8_t>(v);
                line[at + 1] = static_cast<std::uint8_t>(v >> 8);
                line[at + 2] = static_cast<std::uint8_t>(v >> 16);
                if (pic.bits == 32) line[at + 3] = static_cast<std::uint8_t>(v >> 24);
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    for (int row = pic.height - 1; row >= 0; --row) {
        Bytes line(mask_stride, 0);
        for (int x = 0; x < pic.width; ++x) {
            if (pic.masked(x, row)) line[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

Bytes icon_file(const std::vector<Picture>& pictures) {
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, static_cast<unsigned>(pictures.size()));
    std::vector<Bytes> images;
    for (const Picture& p : pictures) images.push_back(bitmap(p));
    auto offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        b.push_back(static_cast<std::uint8_t>(pictures[i].width & 0xFF));
        b.push_back(static_cast<std::uint8_t>(pictures[i].height & 0xFF));
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, static_cast<unsigned>(pictures[i].bits));
        put32(b, static_cast<std::uint32_t>(images[i].size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) b.insert(b.end(), image.begin(), image.end());
    return b;
}

std::array<int, 4> rgba(const Image& image, int x, int y) {
    const forms::icon::Pixel& p = image.pixel(x, y);
    return {p.red, p.green, p.blue, p.alpha};
}

TEST(IconReader, TrueColourRowsAreBottomUpBlueFirstAndPadded) {
    // Width 3 at 24 bits makes 9-byte rows padded to 12.
    Picture pic = picture(3, 2, 24);
    pic.value = [](int x, int y) { return static_cast<std::uint32_t>(0x102030 * (1 + x + 3 * y)); };
    pic.masked = [](int x, int y) { return x == 2 && y == 1; };
    const Image image = forms::icon::read(icon_file({pic})).images.at(0);
    EXPECT_EQ(image.bit_count, 24);
    EXPECT_TRUE(image.palette.empty());
    EXPECT_TRUE(image.indices.empty());
    EXPECT_EQ(rgba(image, 0, 0), (std::array<int, 4>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(rgba(image, 2, 0), (std::array<int, 4>{0x30, 0x60, 0x90, 255}));
    EXPECT_EQ(rgba(image, 1, 1), (std::array<int, 4>{0x50, 0xA0, 0xF0, 255}));
    EXPECT_EQ(rgba(image, 2, 1), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(image.mask, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1}));
}

TEST(IconReader, AlphaChannelIsKeptStraightAndOverridesTheMask) {
    Picture pic = picture(2, 2, 32);
    const std::uint32_t values[] = {0xFF112233, 0x80445566, 0x00778899, 0x10AABBCC};
    pic.value = [&](int x, int y) { return values[y * 2 + x]; };
    pic.masked = [](int x, int) { return x == 0; };
    const Image image = forms::icon::read(icon_file({pic})).images.at(0);
    EXPECT_EQ(rgba(image, 0, 0), (std::array<int, 4>{0x11, 0x22, 0x33, 0xFF}));
    EXPECT_EQ(rgba(image, 1, 0), (std::array<int, 4>{0x44, 0x55, 0x66, 0x80}));
    EXPECT_EQ(rgba(image, 0, 1), (std::array<int, 4>{0x77, 0x88, 0x99, 0x00}));
    EXPECT_EQ(rgba(image, 1, 1), (std::array<int, 4>{0xAA, 0xBB, 0xCC, 0x10}));
}

TEST(IconReader, AlphaChannelOfZerosLeavesTheMaskInCharge) {
    Picture pic = picture(2, 1, 32);
    pic.value = [](int x, int) { return x == 0 ? 0x00102030u : 0x00405060u; };
    pic.masked = [](int x, int) { return x == 1; };
    const Image image = forms::icon::read(icon_file({pic})).images.at(0);
    EXPECT_EQ(rgba(image, 0, 0), (std::array<int, 4>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(rgba(image, 1, 0), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(IconReader, ShortPaletteAndWideMonochromeRows) {
    // 8 bits with three colours used; 1 bit at 33 pixels needs two 32-bit words per row,
    // for the colour bits and for the mask.
    Picture eight = picture(5, 3, 8);
    eight.colours_used = 3;
    eight.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    eight.value = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); };
    Picture mono = picture(33, 2, 1);
    mono.palette = {{0, 0, 0}, {255, 255, 255}};
    mono.value = [](int x, int y) {
        return static_cast<std::uint32_t>(x == 32 || (y == 1 && x == 0));
    };
    // The last pixel of row 1 is masked and white: a screen-inverting pixel.
    mono.masked = [](int x, int y) { return x == 32 && y == 1; };
    const forms::icon::Icon icon = forms::icon::read(icon_file({eight, mono}));
    ASSERT_EQ(icon.images.size(), 2u);

    const Image& a = icon.images[0];
    EXPECT_EQ(a.palette, eight.palette);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const auto index = static_cast<std::size_t>((x + y) % 3);
            EXPECT_EQ(a.indices[static_cast<std::size_t>(y * 5 + x)], index);
            const Colour c = eight.palette[index];
            EXPECT_EQ(rgba(a, x, y), (std::array<int, 4>{c.red, c.green, c.blue, 255}));
        }
    }

    const Image& b = icon.images[1];
    EXPECT_EQ(rgba(b, 31, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(rgba(b, 32, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(rgba(b, 0, 1), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(rgba(b, 1, 1), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(rgba(b, 32, 1), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(b.indices[33 + 32], 1);
}

TEST(IconReader, SizeZeroInTheDirectoryMeans256) {
    Picture pic = picture(256, 256, 4, {standard_16.begin(), standard_16.end()});
    pic.value = [](int x, int y) { return static_cast<std::uint32_t>((x ^ y) & 15); };
    const Bytes bytes = icon_file({pic});
    ASSERT_EQ(bytes[6], 0);
    const Image image = forms::icon::read(bytes).images.at(0);
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    EXPECT_EQ(image.indices[255 * 256 + 3], (255 ^ 3) & 15);
}

// Malformed files: each case mutates an icon of its own laid out as the program's is: a 6-byte
// header, three 16-byte directory entries, then the three images in order (32 by 32 at 1 bit,
// 32 by 32 at 4 bits, 16 by 16 at 4 bits), so that redrawing the program's icon leaves these
// cases alone.
Bytes three_image_icon() {
    const auto stripes = [](int x, int y) { return static_cast<std::uint32_t>((x + 2 * y) % 16); };
    Picture mono = picture(32, 32, 1, {{0, 0, 0}, {255, 255, 255}});
    mono.value = [](int x, int y) { return static_cast<std::uint32_t>((x ^ y) & 1); };
    Picture large = picture(32, 32, 4, {standard_16.begin(), standard_16.end()});
    large.value = stripes;
    Picture small = picture(16, 16, 4, {standard_16.begin(), standard_16.end()});
    small.value = stripes;
    small.masked = [](int x, int) { return x == 0; };
    return icon_file({mono, large, small});
}

struct Broken {
    const char* name;
    std::function<void(Bytes&)> mutate;
    std::function<std::size_t(const Bytes&)> offset;  // of the expected error, in the original
    const char* problem;                              // part of the expected message
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

std::uint32_t get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}
void set16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}
std::size_t entry(int i) { return 6 + 16 * static_cast<std::size_t>(i); }
std::size_t image_at(const Bytes& b, int i) { return get32(b, entry(i) + 12); }
std::function<std::size_t(const Bytes&)> at(std::size_t offset) {
    return [offset](const Bytes&) { return offset; };
}
std::function<std::size_t(const Bytes&)> in_image(int i, std::size_t offset) {
    return [i, offset](const Bytes& b) { return image_at(b, i) + offset; };
}
// Cuts the last image (image 2) to its first `size` bytes.
std::function<void(Bytes&)> cut_last_image(std::size_t size) {
    return [size](Bytes& b) {
        b.resize(image_at(b, 2) + size);
        set32(b, entry(2) + 8, static_cast<std::uint32_t>(size));
    };
}

// Image 2 is 16 by 16 at 4 bits: header 40, palette 64, colour bits 8 * 16, mask 4 * 16.
const Broken broken[] = {
    {"empty", [](Bytes& b) { b.clear(); }, at(0), "reserved field is cut off"},
    {"directory_cut_before_count", [](Bytes& b) { b.resize(4); }, at(4), "image count is cut off"},
    {"directory_cut_in_last_entry", [](Bytes& b) { b.resize(entry(2) + 8); }, at(entry(2)),
     "directory entry of image 2 is cut off"},
    {"reserved_not_zero", [](Bytes& b) { set16(b, 0, 1); }, at(0), "reserved field is 1"},
    {"cursor", [](Bytes& b) { set16(b, 2, 2); }, at(2), "cursor"},
    {"unknown_type", [](Bytes& b) { set16(b, 2, 7); }, at(2), "type 7, expected 1"},
    {"zero_images", [](Bytes& b) { set16(b, 4, 0); }, at(4), "no images"},
    {"too_many_images", [](Bytes& b) { set16(b, 4, 65); }, at(4), "65 images, more than the 64"},
    {"offset_inside_directory", [](Bytes& b) { set32(b, entry(0) + 12, 20); }, at(entry(0) + 12),
     "image 0 starts at byte 20, inside the directory"},
    {"offset_past_end",
     [](Bytes& b) { set32(b, entry(1) + 12, static_cast<std::uint32_t>(b.size())); },
     at(entry(1) + 12), "past the end of the file"},
    {"size_past_end", [](Bytes& b) { set32(b, entry(2) + 8, get32(b, entry(2) + 8) + 1); },
     at(entry(2) + 8), "run past the end of the file"},
    {"png_image",
     [](Bytes& b) {
         const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         std::copy(std::begin(png), std::end(png), b.begin() + static_cast<long>(image_at(b, 2)));
     },
     in_image(2, 0), "PNG-compressed"},
    {"header_size_12", [](Bytes& b) { set32(b, image_at(b, 0), 12); }, in_image(0, 0),
     "header size 12, expected 40"},
    {"header_width_differs", [](Bytes& b) { set32(b, image_at(b, 0) + 4, 31); }, in_image(0, 4),
     "width 31, but the directory says 32"},
    {"header_height_not_doubled", [](Bytes& b) { set32(b, image_at(b, 1) + 8, 32); },
     in_image(1, 8), "height 32, expected 64"},
    {"two_planes", [](Bytes& b) { set16(b, image_at(b, 0) + 12, 2); }, in_image(0, 12), "2 planes"},
    {"bit_count_3", [](Bytes& b) { set16(b, image_at(b, 2) + 14, 3); }, in_image(2, 14),
     "3 bits per pixel"},
    {"bit_count_16", [](Bytes& b) { set16(b, image_at(b, 2) + 14, 16); }, in_image(2, 14),
     "16 bits per pixel"},
    {"directory_bit_count_differs", [](Bytes& b) { set16(b, entry(1) + 6, 8); }, at(entry(1) + 6),
     "the directory says 8 bits per pixel, the header 4"},
    {"compressed", [](Bytes& b) { set32(b, image_at(b, 1) + 16, 2); }, in_image(1, 16),
     "compression 2"},
    {"colour_table_too_long", [](Bytes& b) { set32(b, image_at(b, 1) + 32, 17); }, in_image(1, 32),
     "colour table of 17 entries, at most 16"},
    {"header_cut", cut_last_image(20), in_image(2, 0), "image 2's header is cut off"},
    {"palette_cut", cut_last_image(40 + 60), in_image(2, 40),
     "image 2's bitmap colour table of 16 entries needs 64 bytes"},
    {"colour_bitmap_cut", cut_last_image(40 + 64 + 127), in_image(2, 40 + 64),
     "image 2's bitmap of 16 x 16 pixels at 4 bits needs 128 bytes"},
    {"mask_missing", cut_last_image(40 + 64 + 128), in_image(2, 40 + 64 + 128),
     "image 2 has no AND mask"},
    {"mask_cut", cut_last_image(40 + 64 + 128 + 63), in_image(2, 40 + 64 + 128),
     "image 2's AND mask is cut off"},
};

class MalformedIcon : public testing::TestWithParam<Broken> {};

TEST_P(MalformedIcon, IsRefusedWithOffsetAndReason) {
    const Broken& c = GetParam();
    const Bytes original = three_image_icon();
    ASSERT_EQ(original.size(),
              6u + 3 * 16 + (40 + 8 + 128 + 128) + (40 + 64 + 512 + 128) + (40 + 64 + 128 + 64));
    Bytes bytes = original;
    c.mutate(bytes);
    try {
        forms::icon::read(bytes);
        FAIL() << "read accepted the file";
    } catch (const Error& e) {
        EXPECT_EQ(e.offset(), c.offset(original)) << e.what();
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
        EXPECT_EQ(e.what(), e.problem() + ", at byte " + std::to_string(e.offset()));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedIcon, testing::ValuesIn(broken),
                         [](const testing::TestParamInfo<Broken>& param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(IconReader, PaletteIndexBeyondAShortPaletteIsRefused) {
    Picture pic = picture(8, 1, 4);
    pic.colours_used = 4;
    pic.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    pic.value = [](int x, int) { return x == 5 ? 9u : 1u; };
    const Bytes bytes = icon_file({pic});
    // Pixel 5 sits in the third byte of the only row, after header and four colours.
    const std::size_t pixel_byte = 6 + 16 + 40 + 4 * 4 + 2;
    try {
        forms::icon::read(bytes);
        FAIL() << "read accepted the file";
    } catch (const Error& e) {
        EXPECT_EQ(e.offset(), pixel_byte) << e.what();
        EXPECT_NE(e.problem().find("pixel (5, 0) has colour 9, but the palette has 4"),
                  std::string::npos)
            << e.what();
    }
}

TEST(IconReader, EveryTruncationOfTheProgramIconIsRefused) {
    const Bytes original = program_icon_bytes();
    for (std::size_t size = 0; size < original.size(); ++size) {
        const Bytes cut(original.begin(), original.begin() + static_cast<long>(size));
        EXPECT_THROW(forms::icon::read(cut), Error) << "cut to " << size << " bytes";
    }
}

}  // namespace
