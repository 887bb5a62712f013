// The six toy pictures as compiled into the program: well-formed placeable metafiles with the
// size, units and kinds of record each picture is meant to have, drawn across their whole box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "assets/toys.h"
#include "forms/metafile/metafile.h"
#include "metafile_walk.h"

namespace {

enum : std::uint16_t {
    EOF_ = 0x0000,
    SAVEDC = 0x001E,
    SETBKMODE = 0x0102,
    SETMAPMODE = 0x0103,
    SETROP2 = 0x0104,
    SETPOLYFILLMODE = 0x0106,
    RESTOREDC = 0x0127,
    SELECTOBJECT = 0x012D,
    DELETEOBJECT = 0x01F0,
    SETBKCOLOR = 0x0201,
    SETTEXTCOLOR = 0x0209,
    SETWINDOWORG = 0x020B,
    SETWINDOWEXT = 0x020C,
    CREATEPENINDIRECT = 0x02FA,
    CREATEFONTINDIRECT = 0x02FB,
    CREATEBRUSHINDIRECT = 0x02FC,
    POLYGON = 0x0324,
    POLYLINE = 0x0325,
    ELLIPSE = 0x0418,
    RECTANGLE = 0x041B,
    POLYPOLYGON = 0x0538,
    ROUNDRECT = 0x061C,
    ESCAPE = 0x0626,
};

struct Window {
    int width, height;
};

struct Toy {
    const char* name;
    int width, height, inch;
    std::set<std::uint16_t> kinds;  // every kind of record the picture holds, and no other
    std::vector<Window> extents;    // the window extents in order
    std::set<std::uint16_t> fills;  // polygon fill modes used
};

void PrintTo(const Toy& toy, std::ostream* os) { *os << toy.name; }

const std::set<std::uint16_t> object_records = {CREATEPENINDIRECT, CREATEBRUSHINDIRECT,
                                                SELECTOBJECT, DELETEOBJECT};

std::set<std::uint16_t> with_objects(std::set<std::uint16_t> kinds) {
    kinds.insert(object_records.begin(), object_records.end());
    kinds.insert({SETWINDOWORG, SETWINDOWEXT, EOF_});
    return kinds;
}

const std::set<std::uint16_t> labelled_kinds = {
    POLYGON,      POLYLINE, RECTANGLE, CREATEFONTINDIRECT, SETBKMODE, SETBKCOLOR,
    SETTEXTCOLOR, SETROP2,  SAVEDC,    RESTOREDC};

// In the program's order of the pictures.
const Toy toys[] = {
    {"ball",
     4938,
     4938,
     2540,
     with_objects({POLYGON, ELLIPSE, ROUNDRECT, ESCAPE, SETMAPMODE}),
     {{1, 1}, {583, 583}},
     {}},
    {"bear", 586, 766, 96, with_objects(labelled_kinds), {{586, 766}}, {}},
    {"doll", 503, 486, 96, with_objects({POLYGON, SETPOLYFILLMODE}), {{503, 486}}, {1}},
    {"top", 120, 164, 96, with_objects(labelled_kinds), {{120, 164}}, {}},
    {"wagon", 159, 99, 96, with_objects({POLYGON, SETPOLYFILLMODE, SETROP2}), {{159, 99}}, {1, 2}},
    {"trike",
     7147,
     7706,
     2540,
     with_objects({POLYGON, POLYLINE, ELLIPSE, POLYPOLYGON, ESCAPE, SETMAPMODE}),
     {{1, 1}, {844, 910}},
     {}},
};

toys_test::Metafile picture(const std::string& name) {
    for (const auto& file : assets::toys::files()) {
        if (file.name == name) return toys_test::walk(file.bytes);
    }
    ADD_FAILURE() << "no picture " << name;
    return {};
}

TEST(ToyPictures, AreEmbeddedUnderTheirNames) {
    std::vector<std::string> names;
    for (const auto& file : assets::toys::files()) names.emplace_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ball", "bear", "doll", "top", "wagon", "trike"}));
}

class ToyPicture : public testing::TestWithParam<Toy> {};

TEST_P(ToyPicture, HeadersDescribeTheFile) {
    const Toy& toy = GetParam();
    const auto m = picture(toy.name);
    EXPECT_EQ(m.key, 0x9AC6CDD7u);
    EXPECT_EQ(m.placeable[3], 0);  // left
    EXPECT_EQ(m.placeable[4], 0);  // top
    EXPECT_EQ(m.width(), toy.width);
    EXPECT_EQ(m.height(), toy.height);
    EXPECT_EQ(m.inch(), toy.inch);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= m.placeable[i];
    EXPECT_EQ(m.placeable[10], checksum);

    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.header_size, 9);
    EXPECT_EQ(m.version, 0x0300);
    std::uint32_t words = 9, largest = 0;
    for (const auto& r : m.records) {
        const auto size = static_cast<std::uint32_t>(3 + r.params.size());
        words += size;
        largest = std::max(largest, size);
    }
    EXPECT_EQ(m.size_words, words);
    EXPECT_EQ(m.max_record, largest);
    EXPECT_EQ(m.members, 0);
}

// The program's reader takes each picture as it is, with nothing to tolerate.
TEST_P(ToyPicture, IsReadStrictlyWithoutWarnings) {
    for (const auto& file : assets::toys::files()) {
        if (file.name != GetParam().name) continue;
        const auto m = forms::metafile::read(file.bytes, forms::metafile::Strictness::Strict);
        EXPECT_TRUE(m.warnings.empty());
        // The walk counts the end record, which the reader does not keep.
        EXPECT_EQ(m.records.size() + 1, picture(GetParam().name).records.size());
        EXPECT_EQ(m.trailing_bytes, 0u);
    }
}

TEST_P(ToyPicture, UsesItsKindsOfRecordOnly) {
    const Toy& toy = GetParam();
    const auto m = picture(toy.name);
    std::set<std::uint16_t> kinds, fills;
    std::vector<Window> extents;
    for (const auto& r : m.records) {
        kinds.insert(r.function);
        if (r.function == SETWINDOWEXT) extents.push_back({r.params.at(1), r.params.at(0)});
        if (r.function == SETPOLYFILLMODE) fills.insert(r.params.at(0));
        if (r.function == SETMAPMODE) {
            EXPECT_EQ(r.params.at(0), 8) << "anisotropic";
        }
        if (r.function == ESCAPE) {
            EXPECT_EQ(r.params.at(0), 15) << "a comment";
        }
        if (r.function == SETWINDOWORG) {
            EXPECT_EQ(r.params, (std::vector<std::uint16_t>{0, 0}));
        }
    }
    EXPECT_EQ(kinds, toy.kinds);
    ASSERT_EQ(extents.size(), toy.extents.size());
    for (std::size_t i = 0; i < extents.size(); ++i) {
        EXPECT_EQ(extents[i].width, toy.extents[i].width);
        EXPECT_EQ(extents[i].height, toy.extents[i].height);
    }
    EXPECT_EQ(fills, toy.fills);
}

// Every selection and deletion finds a live object, and the table never outgrows the header.
TEST_P(ToyPicture, ObjectsAreUsedWhileTheyLive) {
    const auto m = picture(GetParam().name);
    std::vector<bool> live;
    for (const auto& r : m.records) {
        if (r.function == CREATEPENINDIRECT || r.function == CREATEBRUSHINDIRECT ||
            r.function == CREATEFONTINDIRECT) {
            const auto free = std::find(live.begin(), live.end(), false);
            if (free == live.end()) {
                live.push_back(true);
            } else {
                *free = true;
            }
        } else if (r.function == SELECTOBJECT || r.function == DELETEOBJECT) {
            const auto slot = r.params.at(0);
            ASSERT_TRUE(slot < live.size() && live[slot]) << "slot " << slot;
            if (r.function == DELETEOBJECT) live[slot] = false;
        }
    }
    EXPECT_LE(live.size(), m.objects);
}

// Shown stretched to its box, a picture should reach close to every edge of its window.
TEST_P(ToyPicture, DrawingFillsTheWindow) {
    const auto m = picture(GetParam().name);
    int min_x = 1 << 20, min_y = 1 << 20, max_x = -(1 << 20), max_y = -(1 << 20);
    Window window{0, 0};
    const auto take = [&](std::uint16_t ux, std::uint16_t uy) {
        const int x = static_cast<std::int16_t>(ux), y = static_cast<std::int16_t>(uy);
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    };
    for (const auto& r : m.records) {
        const auto& p = r.params;
        if (r.function == SETWINDOWEXT) window = {p.at(1), p.at(0)};
        if (r.function == POLYGON || r.function == POLYLINE) {
            for (std::size_t i = 1; i + 1 < p.size(); i += 2) take(p[i], p[i + 1]);
        } else if (r.function == POLYPOLYGON) {
            for (std::size_t i = 1 + p.at(0); i + 1 < p.size(); i += 2) take(p[i], p[i + 1]);
        } else if (r.function == ELLIPSE || r.function == RECTANGLE || r.function == ROUNDRECT) {
            const std::size_t at = r.function == ROUNDRECT ? 2 : 0;  // bottom, right, top, left
            take(p.at(at + 3), p.at(at + 2));
            take(p.at(at + 1), p.at(at));
        }
    }
    EXPECT_GE(min_x, 0);
    EXPECT_GE(min_y, 0);
    EXPECT_LE(max_x, window.width);
    EXPECT_LE(max_y, window.height);
    EXPECT_GE(max_x - min_x, window.width * 85 / 100);
    EXPECT_GE(max_y - min_y, window.height * 85 / 100);
}

INSTANTIATE_TEST_SUITE_P(Toys, ToyPicture, testing::ValuesIn(toys),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
