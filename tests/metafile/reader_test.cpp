// Decoding metafile bytes: headers, every record kind the player uses, refusal of malformed
// files with the offset of the fault, and what a lenient reading tolerates.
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

// Uses the reader's default strictness, which is lenient: a fault becomes an entry in the warnings
// instead of an exception. Tests that go through this helper and should notice faults have to
// check the records or the warnings themselves.
Metafile read_bytes(const std::vector<std::uint8_t>& bytes) { return read(bytes); }

TEST(MetafileReader, DecodesPlaceableAndStandardHeaders) {
    const auto bytes = WmfWriter()
                           .placeable(0, 0, 7147, 7706, 2540)
                           .objects(7)
                           .rectangle(1, 2, 3, 4)
                           .polygon({{1, 1}, {2, 2}, {3, 1}})
                           .bytes();
    const Metafile m = read_bytes(bytes);

    ASSERT_TRUE(m.placeable);
    // The bounds are compared as left, top, right, bottom, in the order the writer was given them.
    EXPECT_EQ(m.placeable->bounds, (Rect{0, 0, 7147, 7706}));
    EXPECT_EQ(m.placeable->units_per_inch, 2540);
    EXPECT_EQ(m.header.type, 1);
    EXPECT_EQ(m.header.header_words, 9);
    EXPECT_EQ(m.header.version, 0x0300);
    EXPECT_EQ(m.header.object_count, 7);
    // 9 header words, a rectangle of 7 words, a polygon of 3 + 1 + 6 words, the end of 3.
    EXPECT_EQ(m.header.size_words, 9u + 7 + 10 + 3);
    // The size of the longest record in words, here the polygon's 10, not a sum over the records.
    EXPECT_EQ(m.header.max_record_words, 10u);
    ASSERT_EQ(m.records.size(), 2u);
    // Offsets count from the start of the file: 22 bytes of placeable header and 18 of standard
    // header put the first record at 40. The sizes in the standard header leave out the placeable
    // header.
    EXPECT_EQ(m.records[0].offset, 40u);
    EXPECT_EQ(m.records[1].offset, 40u + 14);
    // The end record is not among the records, which is why two are expected above; its place is
    // kept here instead. 40 + 14 + 20 is 74, and its 6 bytes end the file at 80, which agrees with
    // 22 + 2 * 29.
    EXPECT_EQ(m.eof_offset, 40u + 14 + 20);
    EXPECT_EQ(m.trailing_bytes, 0u);
}

TEST(MetafileReader, AcceptsTheVariantsTheFormatAllows) {
    struct Case {
        const char* name;
        // A function rather than ready bytes, so that a case can patch the writer's output, and so
        // that the file is built in the loop under the case's trace.
        std::function<std::vector<std::uint8_t>()> bytes;
        std::size_t records;
        std::size_t trailing;
    };
    const std::vector<Case> cases = {
        {"plain metafile without placeable header",
         [] { return WmfWriter().rectangle(0, 0, 1, 1).bytes(); }, 1, 0},
        {"version 0x0100", [] { return WmfWriter().version(0x0100).bytes(); }, 0, 0},
        {"disk metafile type 2",
         [] {
             auto b = WmfWriter().bytes();
             // Without a placeable header the standard header starts at byte 0, and its first word
             // is the type.
             put16(b, 0, 2);
             return b;
         },
         0, 0},
        {"padding after the end record is ignored",
         [] {
             auto b = WmfWriter().rectangle(0, 0, 1, 1).bytes();
             // The size in the header still describes the file before the padding, so these bytes
             // lie beyond the end record and must be counted, not read as records. Seven is odd on
             // purpose of the case: the padding need not be whole words.
             b.insert(b.end(), 7, 0xEE);
             return b;
         },
         1, 7},
        {"record longer than its fields need",
         [] {
             // The decoder takes the mode from the first word and must step over the second by the
             // record's own size, not by the size of the fields it read.
             return WmfWriter().record(kSetBkMode, {kOpaque, 0}).bytes();
         },
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read_bytes(c.bytes());
        EXPECT_EQ(m.records.size(), c.records);
        EXPECT_EQ(m.trailing_bytes, c.trailing);
    }
}

// Each record written in the format's stored order decodes to the logical fields.
TEST(MetafileReader, DecodesEachRecordKind) {
    struct Case {
        const char* name;
        std::uint16_t function;
        // The words after the record's size and function code; the writer adds those two itself.
        std::vector<std::uint16_t> params;
        // A variant over the record types, so the comparison below checks both which kind was
        // decoded and the values in it.
        RecordBody expected;
    };
    const Colour teal{0x11, 0x22, 0x33, 0x00};
    // A colour takes two words, low word first, and each word its low byte first: 0x2211 gives
    // 0x11 and then 0x22, and 0x0033 gives 0x33 and then the zero fourth byte.
    const std::uint16_t teal_low = 0x2211, teal_high = 0x0033;
    LogFont arial;
    arial.height = -16;
    arial.width = 7;
    arial.escapement = 1;
    arial.orientation = 2;
    arial.weight = 700;
    // The eight fields from here to the pitch are single bytes packed two to a word, the earlier
    // one in the low byte. The word 0x0203 in the font case gives out_precision 3 and
    // clip_precision 2, and 0x2201 gives quality 1 and pitch 0x22.
    arial.italic = 1;
    arial.underline = 0;
    arial.strike_out = 1;
    arial.char_set = 0;
    arial.out_precision = 3;
    arial.clip_precision = 2;
    arial.quality = 1;
    arial.pitch_and_family = 0x22;
    // Stored as three words; the high byte of the last is zero and ends the name, although the
    // record is shorter than one with a full name field.
    arial.face_name = "Arial";
    // Many records store their arguments last first: a rectangle's words 4, 3, 2, 1 are bottom,
    // right, top, left. Point lists, however, keep x before y. In the region case, word 5 is the
    // scan count 2 and words 7 to 10 are the box. Each scan is then a count, top, bottom, the left
    // and right pairs, and the count again, so 4, 10, 20, 5, 9, 25, 30, 4 gives two rectangles
    // from y 10 to 20.
    const std::vector<Case> cases = {
        {"polygon", kPolygon, {3, 1, 2, 3, 4, word(-5), 6}, Polygon{{{1, 2}, {3, 4}, {-5, 6}}}},
        {"polyline", kPolyline, {2, 10, 20, 30, 40}, Polyline{{{10, 20}, {30, 40}}}},
        {"polypolygon",
         kPolyPolygon,
         {2, 1, 2, 5, 6, 7, 8, 9, 10},
         PolyPolygon{{{{5, 6}}, {{7, 8}, {9, 10}}}}},
        {"ellipse", kEllipse, {40, 30, 20, 10}, Ellipse{Rect{10, 20, 30, 40}}},
        {"rectangle", kRectangle, {4, 3, 2, 1}, Rectangle{Rect{1, 2, 3, 4}}},
        {"roundrect", kRoundRect, {6, 5, 4, 3, 2, 1}, RoundRect{Rect{1, 2, 3, 4}, Size{5, 6}}},
        {"arc", kArc, {8, 7, 6, 5, 4, 3, 2, 1}, Arc{Rect{1, 2, 3, 4}, Point{5, 6}, Point{7, 8}}},
        {"pie", kPie, {8, 7, 6, 5, 4, 3, 2, 1}, Pie{Rect{1, 2, 3, 4}, Point{5, 6}, Point{7, 8}}},
        {"chord",
         kChord,
         {8, 7, 6, 5, 4, 3, 2, 1},
         Chord{Rect{1, 2, 3, 4}, Point{5, 6}, Point{7, 8}}},
        {"pen",
         kCreatePen,
         {0x1201, 3, 99, teal_low, teal_high},
         CreatePen{LogPen{0x1201, 3, teal}}},
        {"brush", kCreateBrush, {2, teal_low, teal_high, 5}, CreateBrush{LogBrush{2, teal, 5}}},
        {"font with a short face name",
         kCreateFont,
         {word(-16), 7, 1, 2, 700, 0x0001, 0x0001, 0x0203, 0x2201, 'A' | ('r' << 8),
          'i' | ('a' << 8), 'l'},
         CreateFont{arial}},
        {"select", kSelectObject, {4}, SelectObject{4}},
        {"delete", kDeleteObject, {5}, DeleteObject{5}},
        {"map mode", kSetMapMode, {8}, SetMapMode{8}},
        {"window origin", kSetWindowOrg, {word(-2), 3}, SetWindowOrg{Point{3, -2}}},
        {"window extent", kSetWindowExt, {910, 844}, SetWindowExt{Size{844, 910}}},
        {"viewport origin", kSetViewportOrg, {6, 5}, SetViewportOrg{Point{5, 6}}},
        {"viewport extent", kSetViewportExt, {8, 7}, SetViewportExt{Size{7, 8}}},
        {"offset window origin", kOffsetWindowOrg, {word(-4), 9}, OffsetWindowOrg{9, -4}},
        {"scale window extent", kScaleWindowExt, {4, 3, 2, 1}, ScaleWindowExt{1, 2, 3, 4}},
        {"fill mode", kSetPolyFillMode, {2}, SetPolyFillMode{2}},
        {"background mode", kSetBkMode, {1}, SetBkMode{1}},
        {"background colour", kSetBkColor, {teal_low, teal_high}, SetBkColor{teal}},
        {"text colour", kSetTextColor, {teal_low, teal_high}, SetTextColor{teal}},
        {"drawing mode", kSetRop2, {7}, SetRop2{7}},
        {"save", kSaveDc, {}, SaveDc{}},
        {"restore", kRestoreDc, {word(-1)}, RestoreDc{-1}},
        {"an escape that draws",
         kEscape,
         {0x0025, 3, 'h' | ('i' << 8), '!'},
         Escape{0x0025, {'h', 'i', '!'}}},
        {"an escape that does not", kEscape, {0x000F, 3, 'h' | ('i' << 8), '!'}, NoEffect{}},
        {"an escape the format does not name", kEscape, {0x7777, 0}, Escape{0x7777, {}}},
        {"layout", kSetLayout, {9, 0}, SetLayout{9}},
        {"flood fill",
         kFloodFill,
         {teal_low, teal_high, 4, 3},
         FloodFill{FloodFill::Kind::Border, Point{3, 4}, teal}},
        {"flood fill to a border",
         kExtFloodFill,
         {0, teal_low, teal_high, 4, 3},
         FloodFill{FloodFill::Kind::Border, Point{3, 4}, teal}},
        {"flood fill of a surface",
         kExtFloodFill,
         {1, teal_low, teal_high, 4, 3},
         FloodFill{FloodFill::Kind::Surface, Point{3, 4}, teal}},
        {"move to", kMoveTo, {20, 10}, MoveTo{Point{10, 20}}},
        {"line to", kLineTo, {word(-20), 10}, LineTo{Point{10, -20}}},
        {"set pixel", kSetPixel, {teal_low, teal_high, 4, 3}, SetPixel{Point{3, 4}, teal}},
        {"text out",
         kTextOut,
         {3, 'h' | ('i' << 8), '!', 20, 10},
         TextOut{Point{10, 20}, {'h', 'i', '!'}}},
        {"ext text out with its rectangle and advances",
         kExtTextOut,
         {20, 10, 2, 6, 1, 2, 3, 4, 'h' | ('i' << 8), 7, word(-8)},
         ExtTextOut{Point{10, 20}, 6, Rect{1, 2, 3, 4}, {'h', 'i'}, {7, -8}}},
        {"ext text out with neither",
         kExtTextOut,
         {20, 10, 1, 0, 'h'},
         ExtTextOut{Point{10, 20}, 0, std::nullopt, {'h'}, {}}},
        {"text alignment", kSetTextAlign, {25}, SetTextAlign{25}},
        {"character extra", kSetTextCharExtra, {word(-3)}, SetTextCharExtra{-3}},
        {"justification", kSetTextJustification, {2, 30}, SetTextJustification{30, 2}},
        {"scale viewport extent", kScaleViewportExt, {4, 3, 2, 1}, ScaleViewportExt{1, 2, 3, 4}},
        {"offset viewport origin", kOffsetViewportOrg, {word(-4), 9}, OffsetViewportOrg{9, -4}},
        {"intersect clip", kIntersectClipRect, {4, 3, 2, 1}, IntersectClipRect{Rect{1, 2, 3, 4}}},
        {"exclude clip", kExcludeClipRect, {4, 3, 2, 1}, ExcludeClipRect{Rect{1, 2, 3, 4}}},
        {"offset clip", kOffsetClipRgn, {word(-4), 9}, OffsetClipRgn{9, -4}},
        {"select clip region", kSelectClipRegion, {3}, SelectClipRegion{3}},
        {"region of two scans, the second of two spans",
         kCreateRegion,
         {0, 6, 0, 0, 0, 2, 0, 1, 2, 30, 40, 2, 2, 10, 1, 5, 2, 4, 10, 20, 5, 9, 25, 30, 4},
         CreateRegion{Rect{1, 2, 30, 40},
                      {Rect{1, 2, 5, 10}, Rect{5, 10, 9, 20}, Rect{25, 10, 30, 20}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read_bytes(WmfWriter().record(c.function, c.params).bytes());
        // A record that cannot be read is left out with a warning, so this must stop the test
        // before the record is indexed.
        ASSERT_EQ(m.records.size(), 1u);
        EXPECT_EQ(static_cast<std::uint16_t>(m.records[0].function), c.function);
        // A failure here prints no field values; the case name from the trace tells which record
        // went wrong.
        EXPECT_TRUE(m.records[0].body == c.expected);
    }
}

TEST(MetafileReader, KeepsAFullLengthFaceNameToItsNul) {
    // The nine words before the face name: five whole-word fields, with height 12 and weight 400,
    // then four words that hold the eight byte fields.
    std::vector<std::uint16_t> params{12, 0, 0, 0, 400, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) params.push_back('x' | ('y' << 8));  // 32 bytes, no NUL
    const Metafile m = read_bytes(WmfWriter().record(kCreateFont, params).bytes());
    const auto* font = std::get_if<CreateFont>(&m.records.at(0).body);
    ASSERT_NE(font, nullptr);
    // With no NUL to stop at, the name must end with its 32-byte field and must not run on into
    // the end record.
    EXPECT_EQ(font->font.face_name.size(), 32u);
    EXPECT_EQ(font->font.face_name.substr(0, 4), "xyxy");
}

TEST(MetafileReader, NamesRecordFunctions) {
    EXPECT_EQ(record_name(Function::Polygon), "META_POLYGON");
    EXPECT_EQ(record_name(static_cast<Function>(kTextOut)), "META_TEXTOUT");
    // A function code without a known name still gets a usable text, its value in four hex digits,
    // so messages can mention any record.
    EXPECT_EQ(record_name(static_cast<Function>(0x7777)), "function 0x7777");
}

// Each malformed file is refused in strict mode with a message saying what is wrong and where.
TEST(MetafileReader, RefusesMalformedFiles) {
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        // A part of the expected message, so a case can name just the words that matter to it.
        const char* message;
        // The exact byte expected in the error. For a bad field it is often the field itself, but
        // for a count that does not fit its record it may be where the counted data begins.
        std::size_t offset;
    };
    // A placeable file whose first record (at byte 40) is a one-point polygon, 6 words long, and
    // the end record follows at byte 52.
    const auto good = [] { return WmfWriter().placeable(0, 0, 10, 10).polygon({{1, 2}}).bytes(); };
    // Cases that start from a bare writer have no placeable header, so their standard header is at
    // 0, their first record at 18 and its parameters at 24. Where a patch could trip an earlier
    // check, the case also adjusts the header, so that the intended fault is the one reported.
    const std::vector<Case> cases = {
        {"empty input", [] { return std::vector<std::uint8_t>{}; }, "header is truncated", 0},
        {"half a standard header",
         [] {
             auto b = WmfWriter().bytes();
             // The standard header takes 18 bytes, so this cuts it in the middle.
             b.resize(10);
             return b;
         },
         "header is truncated", 0},
        {"placeable key alone",
         [] { return std::vector<std::uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}; },
         "placeable header is cut off: needs 22 bytes, 6 left in the file", 0},
        {"wrong placeable checksum",
         [&] {
             auto b = good();
             // The checksum is the last word of the placeable header; one flipped bit leaves the
             // other fields intact.
             b[20] ^= 0x01;
             return b;
         },
         "checksum", 20},
        {"placeable header with nothing after it",
         [&] {
             auto b = good();
             // Keeps the placeable header whole, so its checksum passes and the fault lies at byte
             // 22, where the standard header should begin.
             b.resize(22);
             return b;
         },
         "metafile header is truncated", 22},
        {"header type 3",
         [&] {
             auto b = good();
             put16(b, 22, 3);
             return b;
         },
         "header type is 3", 22},
        {"header size 8 words",
         [&] {
             auto b = good();
             put16(b, 24, 8);
             return b;
         },
         "header size is 8 words", 24},
        {"version 0x0200",
         [&] {
             auto b = good();
             put16(b, 26, 0x0200);
             return b;
         },
         "version is 0x0200", 26},
        {"file cut short of the size in the header",
         [&] {
             auto b = good();
             // The header still promises 36 bytes of metafile and 34 remain. The error points at
             // the size field, not at the end record that lost its last word.
             b.resize(b.size() - 2);
             return b;
         },
         "file is truncated", 28},
        {"header size smaller than the header",
         [&] {
             auto b = good();
             put32(b, 28, 4);
             return b;
         },
         "less than the header itself", 28},
        {"record size 0",
         [&] {
             auto b = good();
             // A record's size is also the step to the next one, so a zero accepted here would
             // keep the reader at the same byte.
             put32(b, 40, 0);
             return b;
         },
         "record size is 0 words", 40},
        {"record size 2",
         [&] {
             auto b = good();
             // The size field takes two words and the function code one, so no record can be
             // shorter than three words.
             put32(b, 40, 2);
             return b;
         },
         "less than the minimum of 3", 40},
        {"record running past the end",
         [&] {
             auto b = good();
             put32(b, 40, 200);
             put32(b, 34, 200);  // the largest record size allows it
             return b;
         },
         "runs past the end of the metafile", 40},
        {"record past the size the header gives, though inside the buffer",
         [&] {
             auto b = good();
             // The metafile then ends at byte 22 + 24 = 46, inside the polygon that runs from 40
             // to 52.
             put32(b, 28, 9 + 3);  // header says: header plus one 3-word record
             return b;
         },
         "runs past the end of the metafile", 40},
        {"last record one word past the size the header gives",
         [&] {
             auto b = good();
             // (58 - 22) / 2 - 1 is 17 words, which ends the metafile at byte 56 and leaves the
             // end record 4 of its 6 bytes.
             put32(b, 28, static_cast<std::uint32_t>((b.size() - 22) / 2 - 1));
             return b;
         },
         "META_EOF record of 6 bytes runs past the end of the metafile that the header gives (4 "
         "bytes left)",
         52},
        {"last record one word past the end of the file",
         [&] {
             auto b = good();
             // Four words do not exceed the largest record size of 6 in the header, so the check
             // against the end of the file is the one that answers. The end record is measured
             // like the others.
             put32(b, 52, 4);
             return b;
         },
         "META_EOF record of 8 bytes runs past the end of the metafile (6 bytes left)", 52},
        {"record larger than the largest record in the header",
         [&] {
             auto b = good();
             put32(b, 34, 4);
             return b;
         },
         "larger than the largest record size 4", 40},
        {"point count larger than the record",
         [&] {
             auto b = good();
             // The count is at 46 but the error points at 48, where the points begin: two points
             // need 8 bytes and one point's 4 are there.
             put16(b, 46, 2);
             return b;
         },
         "point count 2 needs 8 bytes but the record has 4", 48},
        {"huge point count is checked before allocating",
         [&] {
             auto b = good();
             // 65535 points would take 262140 bytes, so the count has to be compared with the
             // record's length before any storage is sized from it.
             put16(b, 46, 0xFFFF);
             return b;
         },
         "point count 65535", 48},
        {"polygon count larger than the record",
         [] {
             auto b = WmfWriter().poly_polygon({{{1, 1}}}).bytes();
             put16(b, 24, 50);
             return b;
         },
         "polygon count 50 does not fit", 24},
        {"polygon sizes adding up to more than the record",
         [] {
             auto b = WmfWriter().poly_polygon({{{1, 1}}, {{2, 2}}}).bytes();
             // The sizes 1 and 3 add up to 4 points, 16 bytes, while the record holds two points
             // in 8 bytes. The sum is checked, and reported at 30, where the points start.
             put16(b, 28, 3);  // second polygon claims 3 points
             return b;
         },
         "point count 4 needs 16 bytes but the record has 8", 30},
        {"escape byte count larger than the record",
         [] {
             auto b = WmfWriter().record(kEscape, {0x000F, 2, 0}).bytes();
             // This escape code decodes to a record without effect in the table of record kinds,
             // yet its byte count is still checked.
             put16(b, 26, 9);
             return b;
         },
         "byte count 9 is more than the 2 bytes left", 26},
        {"a flood fill of no known type",
         [] {
             return WmfWriter().record(kExtFloodFill, {2, 0, 0, 4, 3}).bytes();
         },
         "flood fill type 2 is neither 0 (border) nor 1 (surface)", 24},
        {"a string longer than its record",
         [] {
             // The length 50 is at byte 24 and the string itself starts at 26, with a single word
             // before the record ends.
             return WmfWriter().record(kTextOut, {50, 0}).bytes();
         },
         "string of 50 bytes is longer than the 2 bytes left", 26},
        {"an ext text out cut off in its rectangle",
         [] {
             // The option flag calls for a rectangle of four words after the options, at byte 32.
             // One word is present, so reading fails at 34, where the second should be.
             return WmfWriter().record(kExtTextOut, {0, 0, 0, kEtoClipped, 1}).bytes();
         },
         "text rectangle is cut off", 34},
        {"region scan count larger than the record",
         [] {
             auto b = WmfWriter().region({{0, 1, {{0, 1}}}}).bytes();
             // Reported at 46, where the scans begin after the box, not at the count itself.
             put16(b, 34, 40);  // the scan count
             return b;
         },
         "scan count 40 does not fit", 46},
        {"a scan whose span count runs past the record",
         [] {
             auto b = WmfWriter().region({{0, 1, {{0, 1}}}}).bytes();
             put16(b, 46, 8);  // the scan's first count
             return b;
         },
         "scan of 8 coordinates is odd or does not fit", 46},
        {"a scan whose two counts differ",
         [] {
             auto b = WmfWriter().region({{0, 1, {{0, 1}}}}).bytes();
             // A scan ends by repeating its coordinate count. The first stays 2 here, so the
             // coordinates are read normally and the disagreement shows at the closing word.
             put16(b, 56, 4);  // the scan's closing count
             return b;
         },
         "the scan's two coordinate counts differ", 56},
        {"pen record too short for its colour",
         [] {
             // The style and the two words of width fill bytes 24 to 29, so the colour is missing
             // from byte 30 on.
             return WmfWriter().record(kCreatePen, {0, 1, 0}).bytes();
         },
         "pen colour is cut off: needs 4 bytes, 0 left in the META_CREATEPENINDIRECT record", 30},
        {"window extent with one word",
         [] { return WmfWriter().record(kSetWindowExt, {5}).bytes(); },
         "extent is cut off: needs 2 bytes, 0 left in the META_SETWINDOWEXT record", 26},
        {"no end record",
         [&] {
             auto b = good();
             b.resize(b.size() - 6);
             // The size must match the shortened file, (52 - 22) / 2 = 15 words; otherwise the
             // file would be refused as truncated at 28 before the missing end record was noticed.
             put32(b, 28, static_cast<std::uint32_t>((b.size() - 22) / 2));
             return b;
         },
         "without a META_EOF record", 52},
        {"a dangling half record header",
         [&] {
             auto b = good();
             b.resize(b.size() - 6);
             // Four of the six bytes of a record header: the size can be read in full but the
             // function code cannot.
             b.insert(b.end(), {3, 0, 0, 0});
             put32(b, 28, static_cast<std::uint32_t>((b.size() - 22) / 2));
             return b;
         },
         "record header is truncated", 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = c.bytes();
        try {
            read(bytes, Strictness::Strict);
            // Reached when no exception was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.offset(), c.offset) << e.what();
            // The full text is the bare problem followed by the place. The bare problem is what a
            // lenient warning carries, so the two have to stay separable.
            EXPECT_EQ(e.what(), e.problem() + ", at byte " + std::to_string(c.offset));
        }
    }
}

// A lenient reading keeps what can be played: faults of the headers and a missing end record
// are warnings, and a record that cannot be read ends the records there.
TEST(MetafileReader, LenientReadingWarnsAndKeepsWhatCanBePlayed) {
    // A red square: pen at 40, its selection at 56, brush at 64, its selection at 78, the
    // rectangle at 86, the end record at 100; 106 bytes, 42 words of metafile.
    const auto square = [] {
        return WmfWriter()
            .placeable(0, 0, 10, 10)
            .use_pen(kPsNull, 0, 0)
            .use_brush(kBsSolid, rgb(255, 0, 0))
            .rectangle(0, 0, 10, 10)
            .bytes();
    };
    // The square cut right after its rectangle, with the header size corrected to 39 words so that
    // the missing end record is the single fault.
    const auto without_end = [&] {
        auto b = square();
        b.resize(100);
        put32(b, 28, (100 - 22) / 2);
        return b;
    };
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        std::size_t offset;
        const char* warning;
        // How many records survive: five for the whole square, four when the rectangle itself is
        // lost.
        std::size_t records;
        bool red;  // whether the square is still drawn
    };
    const std::vector<Case> cases = {
        {"wrong placeable checksum",
         [&] {
             auto b = square();
             b[20] ^= 0x01;
             return b;
         },
         20, "placeable header checksum is", 5, true},
        {"header size more than the bytes present",
         [&] {
             auto b = square();
             put32(b, 28, 42 + 10);
             return b;
         },
         28, "file is truncated: the header gives 104 bytes of metafile, only 84 are there", 5,
         true},
        {"header size less than the records take",
         [&] {
             auto b = square();
             // 20 words end the metafile at byte 62, inside the record at 56. The later records
             // lie past that end too, but one warning is expected for all of them and the bytes of
             // the file decide what is read.
             put32(b, 28, 20);
             return b;
         },
         56,
         "META_SELECTOBJECT record of 8 bytes runs past the end of the metafile that the header "
         "gives (6 bytes left)",
         5, true},
        {"header size less than the header",
         [&] {
             auto b = square();
             put32(b, 28, 4);
             return b;
         },
         28, "metafile size in the header is 8 bytes, less than the header itself", 5, true},
        {"record larger than the largest the header gives",
         [&] {
             auto b = square();
             // Seven words is exactly what the brush and the rectangle take, so the pen with its 8
             // words is the one record over the limit.
             put32(b, 34, 7);
             return b;
         },
         40, "META_CREATEPENINDIRECT record of 8 words is larger than the largest record size 7", 5,
         true},
        {"no end record", without_end, 100, "the metafile ends without a META_EOF record", 5, true},
        {"record size under three words",
         [&] {
             auto b = square();
             put32(b, 86, 2);
             return b;
         },
         86, "META_RECTANGLE record size is 2 words, less than the minimum of 3", 4, false},
        {"last record one word past the end of the file",
         [&] {
             auto b = without_end();
             // The end record is removed first because the 16 bytes claimed here would otherwise
             // fit in the file by reaching into it. Eight words also stay within the largest
             // record size, which the pen sets.
             put32(b, 86, 8);
             return b;
         },
         86, "META_RECTANGLE record of 16 bytes runs past the end of the metafile (14 bytes left)",
         4, false},
        {"a record's count that does not fit it",
         [&] {
             auto b = square();
             b.resize(100);
             const auto polygon = WmfWriter().polygon({{1, 2}}).bytes();
             // Skips the other file's 18-byte header and appends its polygon and its end record,
             // so the polygon starts at 100, its count at 106 and its points at 108.
             b.insert(b.end(), polygon.begin() + 18, polygon.end());
             put32(b, 28, static_cast<std::uint32_t>((b.size() - 22) / 2));
             // Breaks the polygon after the rectangle has been read, so the square is complete and
             // still drawn.
             put16(b, 106, 2);
             return b;
         },
         108, "the META_POLYGON record: point count 2 needs 8 bytes but the record has 4", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = c.bytes();
        const Metafile m = read(bytes);
        // Exactly one: a fault must not bring further warnings about its consequences, such as a
        // missing end record after a record that stopped the reading.
        ASSERT_EQ(m.warnings.size(), 1u);
        EXPECT_EQ(m.warnings[0].offset, c.offset);
        EXPECT_NE(m.warnings[0].message.find(c.warning), std::string::npos)
            << m.warnings[0].message;
        EXPECT_EQ(m.records.size(), c.records);
        // The picture is 10 by 10 units on 10 by 10 pixels, so the pixel tested below lies in the
        // middle of the square.
        const SurfacePtr surface = render(m, 10, 10);
        if (c.red) {
            check_pixel(surface.get(), is(5, 5, 0xFF0000));
        } else {
            // The pen draws nothing, so without the rectangle record the surface must stay
            // untouched even though the pen and brush were created and selected.
            check_pixel(surface.get(), clear(5, 5));
        }
        // In strict mode the same fault refuses the file, with the same message and offset.
        try {
            read(bytes, Strictness::Strict);
            ADD_FAILURE() << "strict reading accepted it";
        } catch (const Error& e) {
            EXPECT_EQ(e.offset(), c.offset);
            // Both modes must describe a fault in the same words; the warning keeps its offset
            // beside the message, so the bare problem is compared.
            EXPECT_EQ(e.problem(), m.warnings[0].message);
        }
    }
}

TEST(MetafileReader, ReadsTheHighWordOf32BitFields) {
    auto bytes = WmfWriter().placeable(0, 0, 10, 10).rectangle(0, 0, 1, 1).bytes();
    // A value with a nonzero high word, so a reader that dropped the upper 16 bits would give
    // 0x5678.
    put32(bytes, 16, 0x12345678);  // the placeable header's reserved field
    put16(bytes, 20, 0);
    std::uint16_t checksum = 0;
    // The checksum is the exclusive or of the ten words before it. It has to be worked out again
    // because the reserved field is covered by it, and strict reading would refuse the old value.
    for (std::size_t i = 0; i < 20; i += 2) {
        checksum ^= static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    put16(bytes, 20, checksum);
    // The low word alone is 7, just enough for the rectangle, so a lost high word would pass the
    // reader's checks and be seen only in the comparison below.
    put32(bytes, 34, 0x00010007);  // largest record size
    const Metafile m = read(bytes, Strictness::Strict);
    EXPECT_EQ(m.placeable->reserved, 0x12345678u);
    EXPECT_EQ(m.header.max_record_words, 0x00010007u);
    EXPECT_TRUE(m.warnings.empty());
}

TEST(MetafileReader, FindsTheWindowAndNaturalSize) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Empty when neither the headers nor the records give an area.
        std::optional<Window> window;
        std::optional<PixelSize> size;
    };
    // Sizes are in pixels at 96 to the inch, rounded: 7147 / 2540 * 96 is 270.1, so 270. The
    // placeable bounds set the size even where the records set another window. Without a window
    // the drawn box counts: x from -50 to 400 is 450 units, and 450 / 72 * 96 is 600. A pen 40
    // wide adds 20 on each side, turning 200 to 300 into 180 to 320. A negative extent keeps its
    // sign in the window but not in the size.
    const std::vector<Case> cases = {
        {"placeable at 1440 units per inch",
         WmfWriter().placeable(0, 0, 1440, 720, 1440).rectangle(0, 0, 1, 1).bytes(),
         Window{0, 0, 1440, 720}, PixelSize{96, 48}},
        {"placeable at 2540 units per inch, window set in records",
         WmfWriter()
             .placeable(0, 0, 7147, 7706, 2540)
             .window_org(0, 0)
             .window_ext(1, 1)
             .window_ext(844, 910)
             .rectangle(0, 0, 1, 1)
             .bytes(),
         Window{0, 0, 844, 910}, PixelSize{270, 291}},
        {"plain file: the last window extent before drawing, at 1440 units per inch",
         WmfWriter()
             .window_org(5, 6)
             .window_ext(1, 1)
             .window_ext(2880, 1440)
             .rectangle(0, 0, 1, 1)
             .window_ext(3, 3)
             .bytes(),
         Window{5, 6, 2880, 1440}, PixelSize{192, 96}},
        {"plain file with a negative extent", WmfWriter().window_ext(-720, 1440).bytes(),
         Window{0, 0, -720, 1440}, PixelSize{48, 96}},
        {"plain file in a metric mapping mode",
         WmfWriter().map_mode(kMmHiMetric).window_ext(2540, 1270).rectangle(0, 0, 1, 1).bytes(),
         Window{0, 0, 2540, 1270}, PixelSize{96, 48}},
        {"plain file without a window: the box of what it draws, at 72 units an inch",
         WmfWriter()
             .rectangle(100, 200, 400, 300)
             .move_to(-50, 250)
             .line_to(0, 250)
             .polyline({{200, 200}, {300, 1640}})
             .bytes(),
         Window{-50, 200, 450, 1440}, PixelSize{600, 1920}},
        {"without a window: an outline reaches half its pen's width further, a null pen not",
         WmfWriter()
             .use_pen(kPsSolid, 40, 0)
             .rectangle(100, 200, 400, 300)
             .use_pen(kPsNull, 400, 0)
             .rectangle(0, 250, 10, 260)
             .bytes(),
         Window{0, 180, 420, 140}, PixelSize{560, 187}},
        {"without a window, metric modes put the top at the highest y",
         WmfWriter().map_mode(kMmTwips).rectangle(0, -1440, 1440, 0).bytes(),
         Window{0, 0, 1440, -1440}, PixelSize{96, 96}},
        {"plain file drawing nothing", WmfWriter().bk_mode(kOpaque).bytes(), std::nullopt,
         std::nullopt},
        {"plain file drawing a single point", WmfWriter().set_pixel(3, 3, 0).bytes(), std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = read_bytes(c.bytes);
        EXPECT_EQ(picture_window(m), c.window);
        // The window and the size are missing together: a single point has a position but no
        // extent from which a size could be taken.
        EXPECT_EQ(natural_size(m), c.size);
    }
}

}  // namespace
