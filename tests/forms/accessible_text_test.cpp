// The stretches of text a screen reader reads around an offset, over a text of two lines with
// words, sentences, an apostrophe and a two-byte character.
#include "forms/accessible_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace forms::accessible {
void PrintTo(const TextSpan& s, std::ostream* out) {
    *out << "[" << s.start << "," << s.end << ") \"" << s.text << "\"";
}

namespace {

// 0  H  i  _  w  ö  r  l  d  .  _  I  t  '  s  _  o  k  ?  \n N  e  x  t  _  l  i  n  e  \n
// 0  1  2  3  4  5  6  7  8  9  10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28
const std::string text = "Hi w\xC3\xB6rld. It's ok?\nNext line\n";  // 29 characters

struct Case {
    Boundary boundary;
    Side side;
    int offset;
    int start, end;
    std::string expected;
};

TEST(AccessibleText, EachBoundaryAroundAnOffset) {
    const Case cases[] = {
        {Boundary::Char, Side::At, 4, 4, 5, "\xC3\xB6"},
        {Boundary::Char, Side::Before, 4, 3, 4, "w"},
        {Boundary::Char, Side::After, 4, 5, 6, "r"},
        {Boundary::Char, Side::At, 29, 29, 29, ""},
        {Boundary::Char, Side::Before, 0, 0, 0, ""},
        {Boundary::Char, Side::Before, 29, 28, 29, "\n"},
        // A word from its start takes the blanks after it.
        {Boundary::WordStart, Side::At, 4, 3, 10, "w\xC3\xB6rld. "},
        {Boundary::WordStart, Side::At, 2, 0, 3, "Hi "},
        {Boundary::WordStart, Side::Before, 4, 0, 3, "Hi "},
        {Boundary::WordStart, Side::After, 4, 10, 15, "It's "},
        {Boundary::WordStart, Side::At, 12, 10, 15, "It's "},
        {Boundary::WordStart, Side::At, 29, 24, 29, "line\n"},
        {Boundary::WordStart, Side::Before, 1, 0, 0, ""},
        // To its end, the blanks before it.
        {Boundary::WordEnd, Side::At, 4, 2, 8, " w\xC3\xB6rld"},
        {Boundary::WordEnd, Side::At, 0, 0, 2, "Hi"},
        {Boundary::WordEnd, Side::Before, 4, 0, 2, "Hi"},
        {Boundary::WordEnd, Side::After, 4, 8, 14, ". It's"},
        {Boundary::SentenceStart, Side::At, 4, 0, 10, "Hi w\xC3\xB6rld. "},
        {Boundary::SentenceStart, Side::At, 12, 10, 19, "It's ok?\n"},
        {Boundary::SentenceStart, Side::After, 4, 10, 19, "It's ok?\n"},
        {Boundary::SentenceStart, Side::At, 20, 19, 29, "Next line\n"},
        {Boundary::SentenceStart, Side::After, 20, 29, 29, ""},
        {Boundary::SentenceEnd, Side::At, 4, 0, 9, "Hi w\xC3\xB6rld."},
        {Boundary::SentenceEnd, Side::At, 12, 9, 18, " It's ok?"},
        {Boundary::SentenceEnd, Side::At, 20, 18, 28, "\nNext line"},
        {Boundary::SentenceEnd, Side::Before, 12, 0, 9, "Hi w\xC3\xB6rld."},
        {Boundary::LineStart, Side::At, 4, 0, 19, "Hi w\xC3\xB6rld. It's ok?\n"},
        {Boundary::LineStart, Side::At, 18, 0, 19, "Hi w\xC3\xB6rld. It's ok?\n"},
        {Boundary::LineStart, Side::At, 20, 19, 29, "Next line\n"},
        {Boundary::LineStart, Side::At, 29, 29, 29, ""},  // the empty line after the last newline
        {Boundary::LineStart, Side::Before, 20, 0, 19, "Hi w\xC3\xB6rld. It's ok?\n"},
        {Boundary::LineStart, Side::Before, 29, 19, 29, "Next line\n"},
        {Boundary::LineStart, Side::After, 4, 19, 29, "Next line\n"},
        {Boundary::LineEnd, Side::At, 4, 0, 18, "Hi w\xC3\xB6rld. It's ok?"},
        {Boundary::LineEnd, Side::At, 18, 18, 28, "\nNext line"},
        {Boundary::LineEnd, Side::After, 4, 18, 28, "\nNext line"},
        // Offsets out of the text are taken at its ends.
        {Boundary::WordStart, Side::At, -5, 0, 3, "Hi "},
        {Boundary::LineStart, Side::At, 99, 29, 29, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "boundary " << static_cast<int>(c.boundary) << " side "
                                        << static_cast<int>(c.side) << " at " << c.offset);
        EXPECT_EQ(text_around(text, c.offset, c.boundary, c.side),
                  (TextSpan{c.start, c.end, c.expected}));
    }
}

TEST(AccessibleText, LinesFollowTheLayoutWhereItWraps) {
    // Shown wrapped after "Hi wörld. ": three lines.
    const std::vector<int> shown = {0, 10, 19};
    EXPECT_EQ(text_around(text, 12, Boundary::LineStart, Side::At, shown),
              (TextSpan{10, 19, "It's ok?\n"}));
    EXPECT_EQ(text_around(text, 4, Boundary::LineEnd, Side::At, shown),
              (TextSpan{0, 10, "Hi w\xC3\xB6rld. "}));
    EXPECT_EQ(text_around(text, 12, Boundary::LineStart, Side::Before, shown),
              (TextSpan{0, 10, "Hi w\xC3\xB6rld. "}));
    // A paragraph ends at a newline only.
    EXPECT_EQ(text_of_granularity(text, 12, Granularity::Paragraph, shown),
              (TextSpan{0, 19, "Hi w\xC3\xB6rld. It's ok?\n"}));
    EXPECT_EQ(text_of_granularity(text, 12, Granularity::Line, shown),
              (TextSpan{10, 19, "It's ok?\n"}));
}

TEST(AccessibleText, EachGranularityAtAnOffset) {
    const struct {
        Granularity granularity;
        int offset;
        TextSpan expected;
    } cases[] = {
        {Granularity::Char, 4, {4, 5, "\xC3\xB6"}},
        // The word with the blanks after it, so that reading word by word moves on.
        {Granularity::Word, 4, {3, 10, "w\xC3\xB6rld. "}},
        {Granularity::Word, 9, {3, 10, "w\xC3\xB6rld. "}},
        {Granularity::Sentence, 12, {10, 19, "It's ok?\n"}},
        {Granularity::Line, 20, {19, 29, "Next line\n"}},
        {Granularity::Paragraph, 3, {0, 19, "Hi w\xC3\xB6rld. It's ok?\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "granularity " << static_cast<int>(c.granularity) << " at " << c.offset);
        EXPECT_EQ(text_of_granularity(text, c.offset, c.granularity), c.expected);
    }
}

TEST(AccessibleText, AnEmptyTextHasOnlyEmptyStretches) {
    for (Boundary b :
         {Boundary::Char, Boundary::WordStart, Boundary::WordEnd, Boundary::SentenceStart,
          Boundary::SentenceEnd, Boundary::LineStart, Boundary::LineEnd}) {
        for (Side side : {Side::Before, Side::At, Side::After}) {
            EXPECT_EQ(text_around("", 0, b, side), (TextSpan{0, 0, ""}));
        }
    }
}

}  // namespace
}  // namespace forms::accessible
