// The picture generator: the bytes it writes for the headers and each kind of record, the
// object slots it hands out, and how it reports descriptions it cannot write.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "metafile_walk.h"
#include "wmfgen/description.h"

namespace {

using toys_test::walk;
using wmfgen::compile_description;
using wmfgen::DescriptionError;

const std::string header = "picture 100 50 96\n";

// The records between the metafile header and META_EOF.
std::vector<toys_test::Record> body_records(const std::string& body) {
    auto records = walk(compile_description(header + body)).records;
    EXPECT_EQ(records.back().function, 0x0000);
    records.pop_back();
    return records;
}

TEST(WmfgenHeaders, SmallestPictureIsByteExact) {
    const auto bytes = compile_description(header + "windoworg 0 0\nwindowext 100 50\n");
    const std::vector<std::uint8_t> expected = {
        // Placeable header: key 0x9AC6CDD7, no handle, box 0,0 to 100,50, 96 units an inch,
        // reserved, then the checksum 0xCDD7 ^ 0x9AC6 ^ 100 ^ 50 ^ 96 = 0x5727.
        0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x32, 0x00, 0x60,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x27, 0x57,
        // Metafile header: in memory, 9 words, version 0x0300, 9 + 5 + 5 + 3 = 22 words in all,
        // no objects, largest record 5 words, no parameters.
        0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
        0x00, 0x00, 0x00,
        // META_SETWINDOWORG y 0, x 0; META_SETWINDOWEXT height 50, width 100; META_EOF.
        0x05, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x00,  //
        0x05, 0x00, 0x00, 0x00, 0x0C, 0x02, 0x32, 0x00, 0x64, 0x00,  //
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes, expected);
}

TEST(WmfgenHeaders, SizesAndObjectCountFollowTheRecords) {
    const auto bytes = compile_description(
        "picture 4938 4938 2540\n"
        "pen a solid 1 #000000\n"            // 8 words
        "pen b solid 1 #000000\n"            // 8 words, slot 1
        "delete a\n"                         // 4 words
        "brush c solid #ffffff\n"            // 7 words, slot 0 again
        "polygon 0,0 10,0 10,10 0,10 5,5\n"  // 3 + 1 + 10 = 14 words, the largest
        "comment \"odd\"\n");                // 3 + 2 + 2 words
    const auto m = walk(bytes);
    EXPECT_EQ(m.size_words, 9u + 8 + 8 + 4 + 7 + 14 + 7 + 3);
    EXPECT_EQ(m.size_words * 2 + 22, bytes.size());
    EXPECT_EQ(m.max_record, 14u);
    EXPECT_EQ(m.objects, 2);  // never more than two objects at once
    EXPECT_EQ(m.width(), 4938);
    EXPECT_EQ(m.height(), 4938);
    EXPECT_EQ(m.inch(), 2540);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= m.placeable[i];
    EXPECT_EQ(m.placeable[10], checksum);
}

struct LayoutCase {
    const char* name;
    const char* body;  // the last statement writes the record under test
    std::uint16_t function;
    std::vector<std::uint16_t> params;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WmfgenRecordLayout : public testing::TestWithParam<LayoutCase> {};

// Parameter words as the published format lays them out (rectangles bottom, right, top, left;
// points x then y; COLORREF red, green, blue, 0).
const LayoutCase layout_cases[] = {
    {"ellipse", "ellipse 1 2 3 4", 0x0418, {4, 3, 2, 1}},
    {"rectangle", "rectangle -1 -2 30 40", 0x041B, {40, 30, 0xFFFE, 0xFFFF}},
    {"roundrect", "roundrect 10 20 110 220 30 40", 0x061C, {40, 30, 220, 110, 20, 10}},
    {"polygon", "polygon 1,2 3,4 5,-6", 0x0324, {3, 1, 2, 3, 4, 5, 0xFFFA}},
    {"polyline", "polyline 1,2 3,4", 0x0325, {2, 1, 2, 3, 4}},
    {"polypolygon",
     "polypolygon [0,0 4,0 4,4] \\\n  [1,1 2,1]",
     0x0538,
     {2, 3, 2, 0, 0, 4, 0, 4, 4, 1, 1, 2, 1}},
    {"windoworg", "windoworg 5 -6", 0x020B, {0xFFFA, 5}},
    {"windowext", "windowext 844 910", 0x020C, {910, 844}},
    {"mapmode", "mapmode anisotropic", 0x0103, {8}},
    {"polyfill", "polyfill winding", 0x0106, {2}},
    {"stretchmode", "stretchmode coloroncolor", 0x0107, {3}},
    {"mapperflags", "mapperflags 1", 0x0231, {1, 0}},
    {"relabs", "relabs 2", 0x0105, {2}},
    {"bkmode", "bkmode transparent", 0x0102, {1}},
    {"bkcolor", "bkcolor #123456", 0x0201, {0x3412, 0x0056}},
    {"textcolor", "textcolor #ff0000", 0x0209, {0x00FF, 0x0000}},
    {"rop2", "rop2 copypen", 0x0104, {13}},
    {"savedc", "savedc", 0x001E, {}},
    {"restoredc", "savedc\nsavedc\nrestoredc -2", 0x0127, {0xFFFE}},
    {"comment_padded", "comment \"abc\"", 0x0626, {15, 3, 0x6261, 0x0063}},
    {"comment_escapes", R"(comment "a\"\\")", 0x0626, {15, 3, 0x2261, 0x005C}},
    {"escape_by_name", "escape POSTSCRIPT_DATA \"ab\"", 0x0626, {0x25, 2, 0x6261}},
    {"escape_by_number", "escape 4660", 0x0626, {0x1234, 0}},
    {"layout_rtl_keeping_bitmaps", "layout rtl keepbitmaps", 0x0149, {9, 0}},
    {"layout_ltr", "layout ltr", 0x0149, {0, 0}},
    {"floodfill", "floodfill 3,4 #102030", 0x0419, {0x2010, 0x0030, 4, 3}},
    {"extfloodfill_surface", "extfloodfill surface 3,4 #102030", 0x0548, {1, 0x2010, 0x0030, 4, 3}},
    {"extfloodfill_border", "extfloodfill border 3,4 #102030", 0x0548, {0, 0x2010, 0x0030, 4, 3}},
    {"pen", "pen p dash 3 #0000ff", 0x02FA, {1, 3, 0, 0x0000, 0x00FF}},
    {"pen_null", "pen p null", 0x02FA, {5, 0, 0, 0, 0}},
    {"brush_solid", "brush b solid #80ff01", 0x02FC, {0, 0xFF80, 0x0001, 0}},
    {"brush_hatched", "brush b hatched diagcross #00ff00", 0x02FC, {2, 0xFF00, 0x0000, 5}},
    {"brush_null", "brush b null", 0x02FC, {1, 0, 0, 0}},
    {"font",
     "font f \"Arial\" -12 700 italic charset 161",
     0x02FB,
     // height, width, escapement, orientation, weight; italic and underline bytes; strikeout
     // and character set; precisions; quality and pitch; then 32 bytes of face name.
     {0xFFF4, 0, 0, 0, 700, 0x0001, 0xA100, 0, 0, 0x7241, 0x6169, 0x006C, 0,
      0,      0, 0, 0, 0,   0,      0,      0, 0, 0,      0,      0}},
    {"font_turned_and_narrow",
     "font f \"Arial\" -12 400 width 5 escapement 900",
     0x02FB,
     {0xFFF4, 5, 900, 900, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C, 0,
      0,      0, 0,   0,   0,   0, 0, 0, 0, 0,      0,      0}},
    {"text", "text 5,-6 \"abc\"", 0x0521, {3, 0x6261, 0x0063, 0xFFFA, 5}},
    {"exttext_plain", "exttext 1,2 \"ab\"", 0x0A32, {2, 1, 2, 0, 0x6261}},
    {"exttext_clipped_with_advances",
     "exttext 1,2 \"ab\" clipped 0 0 40 20 advances 7 8",
     0x0A32,
     {2, 1, 2, 4, 0, 0, 40, 20, 0x6261, 7, 8}},
    {"exttext_opaque_and_clipped",
     "exttext 1,2 \"a\" opaque clipped 1 2 3 4",
     0x0A32,
     {2, 1, 1, 6, 1, 2, 3, 4, 0x0061}},
    {"textalign", "textalign center baseline updatecp", 0x012E, {31}},
    {"charextra", "charextra -2", 0x0108, {0xFFFE}},
    {"justify", "justify 30 2", 0x020A, {2, 30}},
    {"cliprect", "cliprect 1 2 3 4", 0x0416, {4, 3, 2, 1}},
    {"excludeclip", "excludeclip 1 2 3 4", 0x0415, {4, 3, 2, 1}},
    {"offsetclip", "offsetclip 5 -6", 0x0220, {0xFFFA, 5}},
    {"bitmap",
     "bitmap 0 0 20 10 [#ff0000 #00ff00] [#0000ff #ffffff]",
     0x0F43,
     // SRCCOPY, colours in the bitmap, source 2 x 2 from 0,0, destination 20 x 10 at 0,0; a
     // 40-byte header of a bottom-up 24-bit bitmap; rows of 8 bytes from the bottom.
     {0x0020, 0x00CC, 0, 2, 2, 0,      0,      10,     20,     0,      0,      40,     0,
      2,      0,      2, 0, 1, 24,     0,      0,      16,     0,      0,      0,      0,
      0,      0,      0, 0, 0, 0x00FF, 0xFF00, 0xFFFF, 0x0000, 0x0000, 0x00FF, 0x00FF, 0x0000}},
    {"pattern_brush",
     "brush checker pattern aa 55 aa 55 aa 55 aa 55",
     0x0142,
     // BS_PATTERN, colour usage 0; a 40-byte header of a bottom-up 8 x 8 one-bit bitmap of two
     // colours, black and white; its rows of 4 bytes from the bottom.
     {3,    0, 40,   0, 8,    0, 8,    0, 1,    1, 0,      0,    32,   0,
      0,    0, 0,    0, 2,    0, 0,    0, 0,    0, 0xFFFF, 0xFF, 0x55, 0,
      0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55,   0,    0xAA, 0}},
    {"arc", "arc 1 2 3 4 5,6 7,8", 0x0817, {8, 7, 6, 5, 4, 3, 2, 1}},
    {"chord", "chord 1 2 3 4 5,6 7,8", 0x0830, {8, 7, 6, 5, 4, 3, 2, 1}},
    {"lineto", "lineto 5,-6", 0x0213, {0xFFFA, 5}},
    {"pixel", "pixel 1,2 #ff0000", 0x041F, {0x00FF, 0, 2, 1}},
    // A palette entry: the index in the low word, the flags byte 1 above blue.
    {"pixel_of_a_palette_entry", "pixel 1,2 @258", 0x041F, {0x0102, 0x0100, 2, 1}},
    {"viewportext", "viewportext 20 10", 0x020E, {10, 20}},
    {"offsetviewportorg", "offsetviewportorg 5 -6", 0x0211, {0xFFFA, 5}},
    {"scalewindowext", "scalewindowext 1 2 3 4", 0x0410, {4, 3, 2, 1}},
    // A region of one scan: chain, type 6, object count, size in bytes, scans, largest scan,
    // bounds left, top, right, bottom; the scan's count, top, bottom, left, right, count.
    {"region", "region r 1 2 3 4", 0x06FF, {0, 6, 0, 0, 34, 1, 2, 1, 2, 3, 4, 2, 2, 4, 1, 3, 2}},
    {"fillregion", "region r 1 2 3 4\nbrush b null\nfillregion r b", 0x0228, {0, 1}},
    {"frameregion", "region r 1 2 3 4\nbrush b null\nframeregion r b 3 4", 0x0429, {0, 1, 4, 3}},
    {"palette", "palette p #010203 @1", 0x00F7, {0x0300, 2, 0x0201, 0x0003, 0x0001, 0x0100}},
    {"palentries", "palentries 2 #010203", 0x0037, {2, 1, 0x0201, 0x0003}},
    {"animatepalette", "animatepalette 0 #010203", 0x0436, {0, 1, 0x0201, 0x0003}},
    {"patblt", "patblt 1 2 11 22 patcopy", 0x061D, {0x0021, 0x00F0, 20, 10, 2, 1}},
    // An old device bitmap: type, width, height, bytes a row, one plane and one bit, rows.
    {"bitblt_of_bits",
     "bitmap 0 0 2 1 via bitblt bits [1 0]",
     0x0922,
     {0x0020, 0x00CC, 0, 0, 1, 2, 0, 0, 0, 2, 1, 2, 0x0101, 0x0080}},
    // BS_DIBPATTERN with DIB_PAL_COLORS: an 8-bit bitmap whose table is two indices.
    {"dibpattern_of_indices",
     "brush b dibpattern indices [1 0]",
     0x0142,
     {5, 1, 40, 0, 2, 0, 1, 0, 1, 8, 0, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0x0001, 0}},
    // A device bitmap's header, four bytes of its address and eighteen reserved, then its rows.
    {"devicepattern",
     "brush b devicepattern bits [1 0]",
     0x01F9,
     {0, 2, 1, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0080}},
    {"select_by_slot", "pen a null\npen b null\nselect 1", 0x012D, {1}},
    {"trailing_comment", "bkmode opaque   # the default", 0x0102, {2}},
};

TEST_P(WmfgenRecordLayout, WritesTheRecordWords) {
    const LayoutCase& c = GetParam();
    const auto records = body_records(std::string(c.body) + "\n");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, c.function);
    EXPECT_EQ(records.back().params, c.params);
}

INSTANTIATE_TEST_SUITE_P(Records, WmfgenRecordLayout, testing::ValuesIn(layout_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct SlotCase {
    const char* name;
    const char* body;
    std::vector<std::uint16_t> selected;  // the slot of each META_SELECTOBJECT in order
    std::uint16_t objects;                // the header's object count
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class WmfgenObjectSlots : public testing::TestWithParam<SlotCase> {};

// A new object takes the lowest free slot, as a player's table does.
const SlotCase slot_cases[] = {
    {"in_creation_order", "pen a null\nbrush b null\nselect a\nselect b\n", {0, 1}, 2},
    {"freed_slot_is_reused",
     "pen a null\nbrush b null\ndelete a\nbrush c null\nselect c\nselect b\n",
     {0, 1},
     2},
    {"lowest_free_first",
     "pen a null\npen b null\npen c null\ndelete b\ndelete a\n"
     "brush d null\nbrush e null\nbrush f null\nselect d\nselect e\nselect f\n",
     {0, 1, 3},
     4},
    {"name_free_after_delete", "pen a null\npen b null\ndelete a\npen a null\nselect a\n", {0}, 2},
    {"delete_by_slot_frees_name",
     "pen a null\ndelete 0\nbrush a null\npen z null\nselect z\n",
     {1},
     2},
};

TEST_P(WmfgenObjectSlots, SelectsTheSlotThePlayerAssigns) {
    const SlotCase& c = GetParam();
    const auto bytes = compile_description(header + c.body);
    const auto m = walk(bytes);
    std::vector<std::uint16_t> selected;
    for (const auto& r : m.records) {
        if (r.function == 0x012D) selected.push_back(r.params.at(0));
    }
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(m.objects, c.objects);
}

INSTANTIATE_TEST_SUITE_P(Objects, WmfgenObjectSlots, testing::ValuesIn(slot_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct ErrorCase {
    const char* name;
    const char* text;
    int line;
    const char* message;  // a part of the message
    int column;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class WmfgenErrors : public testing::TestWithParam<ErrorCase> {};

const ErrorCase error_cases[] = {
    {"empty", "", 1, "starts with 'picture", 1},
    {"bitmap_rows_of_two_lengths", "picture 10 10 96\nbitmap 0 0 9 9 [#000000] [#000000 #ffffff]\n",
     2, "row 2 has 2 colours, the first has 1", 26},
    {"advances_for_another_text", "picture 10 10 96\nexttext 0,0 \"ab\" advances 3\n", 2,
     "a text has 2 bytes but 1 advances", 1},
    {"no_picture_first", "# just a note\n\npen a null\n", 3, "starts with 'picture", 1},
    {"picture_twice", "picture 10 10 96\npicture 10 10 96\n", 2, "already given", 9},
    {"zero_width", "picture 0 10 96\n", 1, "width 0 is out of range 1 to 32767", 9},
    {"unknown_statement", "picture 10 10 96\n\nsquiggle 1 2\n", 3, "unknown statement 'squiggle'",
     1},
    {"unknown_name", "picture 10 10 96\nselect ghost\n", 2, "no object is named 'ghost'", 8},
    {"deleted_name", "picture 10 10 96\npen a null\ndelete a\nselect a\n", 4,
     "'a' was deleted on line 3", 8},
    {"name_in_use", "picture 10 10 96\npen a null\nbrush a null\n", 3,
     "'a' still names the object made on line 2", 7},
    {"empty_slot", "picture 10 10 96\nselect 0\n", 2, "cannot select object 0", 1},
    {"delete_twice_by_slot", "picture 10 10 96\npen a null\ndelete 0\ndelete 0\n", 4,
     "cannot delete object 0", 1},
    {"bad_name", "picture 10 10 96\npen 9lives null\n", 2, "expected a name", 5},
    {"coordinate_range", "picture 10 10 96\npolygon 1,2 40000,3\n", 2,
     "point 40000,3 is out of range", 13},
    {"one_point", "picture 10 10 96\npolyline 1,2\n", 2, "at least 2 points", 1},
    {"bad_point", "picture 10 10 96\npolygon 1,2 3;4\n", 2, "expected a point x,y, got '3;4'", 13},
    {"bad_colour", "picture 10 10 96\nbrush b solid #12345\n", 2, "expected a colour #rrggbb", 15},
    {"unknown_choice", "picture 10 10 96\nmapmode sideways\n", 2, "unknown mapping mode 'sideways'",
     9},
    {"unterminated_string", "picture 10 10 96\ncomment \"open\n", 2, "unterminated string", 9},
    {"unclosed_bracket", "picture 10 10 96\npolypolygon [1,1 2,2 3,3\n", 2, "expected ']'", 25},
    {"missing_argument", "picture 10 10 96\nellipse 1 2 3\n", 2, "expected bottom", 14},
    {"extra_argument", "picture 10 10 96\nellipse 1 2 3 4 5\n", 2, "unexpected '5'", 17},
    {"error_on_continued_line", "picture 10 10 96\npolygon 1,1 2,2 \\\n  3,3 x\n", 3, "got 'x'", 7},
    {"builder_error_names_statement_line", "picture 10 10 96\npolygon 1,1 \\\n\n", 2,
     "polygon: a polygon needs at least 2 points", 1},
    {"stray_backslash", "picture 10 10 96\npolygon 1,1 \\ 2,2\n", 2, "backslash", 13},
    {"restore_without_save", "picture 10 10 96\nrestoredc -1\n", 2, "cannot restore state -1", 1},
    {"long_face", "picture 10 10 96\nfont f \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef\" 10 400\n", 2,
     "at most 31 characters", 1},
    {"zero_window", "picture 10 10 96\nwindowext 0 10\n", 2, "cannot be zero", 1},
    {"control_bytes_shown", "picture 10 10 96\n\x01\n", 2, "unknown statement '\\x01'", 1},
    {"flood_fill_kind", "picture 10 10 96\nextfloodfill inward 1,1 #000000\n", 2,
     "expected border or surface, got 'inward'", 14},
    {"unknown_escape", "picture 10 10 96\nescape SQUIGGLE\n", 2, "no escape is named 'SQUIGGLE'",
     8},
    {"escape_data_unquoted", "picture 10 10 96\nescape NEWFRAME now\n", 2,
     "expected the escape's data in double quotes", 17},
    {"layout_direction", "picture 10 10 96\nlayout upward\n", 2,
     "expected ltr or rtl, got 'upward'", 8},
    {"layout_flag", "picture 10 10 96\nlayout rtl mirrored\n", 2, "expected keepbitmaps", 12},
};

TEST_P(WmfgenErrors, NamesTheLineTheColumnAndTheProblem) {
    const ErrorCase& c = GetParam();
    try {
        compile_description(c.text);
        FAIL() << "no error for: " << c.text;
    } catch (const DescriptionError& e) {
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_EQ(e.column(), c.column) << e.what();
        EXPECT_NE(e.problem().find(c.message), std::string::npos) << e.what();
        EXPECT_EQ(e.what(), e.problem() + ", at line " + std::to_string(c.line) + ", column " +
                                std::to_string(c.column));
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, WmfgenErrors, testing::ValuesIn(error_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The command line, run in a fresh directory.
class WmfgenCommand : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "wmfgen-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) {
        const auto path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(WmfgenCommand, WritesWhatTheDescriptionGives) {
    const std::string text = header + "pen a solid 1 #000000\nselect a\npolyline 0,0 9,9\n";
    const std::vector<std::string> args = {write("in.txt", text), (dir_ / "out.wmf").string()};
    std::ostringstream err;
    EXPECT_EQ(wmfgen::run(args, err), 0) << err.str();
    std::ifstream out(args[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(out), {}};
    EXPECT_EQ(bytes, compile_description(text));
}

TEST_F(WmfgenCommand, ReportsFileLineAndColumnAndWritesNothing) {
    const std::string in = write("bad.txt", header + "pen a null\nselect b\n");
    const std::string out = (dir_ / "out.wmf").string();
    std::ostringstream err;
    EXPECT_EQ(wmfgen::run(std::vector<std::string>{in, out}, err), 1);
    EXPECT_EQ(err.str(), in + ": select: no object is named 'b', at line 3, column 8\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(WmfgenCommand, RejectsMissingInputAndWrongArguments) {
    std::ostringstream err;
    const std::string missing = (dir_ / "missing.txt").string();
    EXPECT_EQ(wmfgen::run(std::vector<std::string>{missing, (dir_ / "o.wmf").string()}, err), 1);
    EXPECT_NE(err.str().find("cannot read " + missing), std::string::npos);
    EXPECT_EQ(wmfgen::run(std::vector<std::string>{missing}, err), 2);
    EXPECT_NE(err.str().find("usage: wmfgen"), std::string::npos);
}

}  // namespace
