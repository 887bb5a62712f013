// What a selection's owner sends becomes text the box can hold: valid UTF-8, with every
// malformed sequence replaced and NULs dropped.
#include "selection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using forms::fltk::latin1_to_utf8;
using forms::fltk::TextCleaner;
using forms::fltk::valid_utf8;

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEachMalformedSequence) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"ASCII and newlines", "ab\ncd\r\n", "ab\ncd\r\n"},
        {"two to four bytes", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\x88",
         "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\x88"},
        {"NULs dropped", std::string("a\0b\0", 4), "ab"},
        {"lone continuation", "a\x80z", "a" + kBad + "z"},
        {"overlong two bytes", "\xC0\xAF", kBad + kBad},
        {"overlong three bytes", "\xE0\x80\xAF", kBad + kBad + kBad},
        {"surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
        {"invalid lead", "\xFF\xFEx", kBad + kBad + "x"},
        {"cut short at the end", "ok\xE2\x82", "ok" + kBad},
        {"cut short before ASCII", "\xE2\x82x", kBad + "x"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.out) << c.name;
    }
}

// The text cut into parts anywhere, as an owner's transfer may cut it, cleans as it does whole.
TEST(TextCleaner, GivesTheWholeTextsCleaningWhereverThePartsAreCut) {
    const std::string cases[] = {
        "ab\xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\x88z",
        std::string("a\0\xE2\x82\0\xAC", 6),
        "\xF0\x9F\x8E",           // cut short at the very end
        "\xE2\x82x\xF4\x90\x80",  // malformed on both sides of every cut
        "\xC0\xAF\xED\xA0\x80\xFF\xF4\x8F\xBF\xBF",
    };
    for (const std::string& text : cases) {
        const std::string whole = valid_utf8(text);
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                TextCleaner cleaner(TextCleaner::Encoding::Utf8);
                std::string out;
                cleaner.append(std::string_view(text).substr(0, first), out);
                cleaner.append(std::string_view(text).substr(first, second - first), out);
                cleaner.append(std::string_view(text).substr(second), out);
                cleaner.finish(out);
                EXPECT_EQ(out, whole) << "cut at " << first << " and " << second << " of "
                                      << testing::PrintToString(text);
            }
        }
    }
    TextCleaner latin1(TextCleaner::Encoding::Latin1);
    std::string out;
    latin1.append("Gr\xFC", out);
    latin1.append(std::string("\xDF\0e", 3), out);
    latin1.finish(out);
    EXPECT_EQ(out, "Grüße");
}

TEST(Latin1ToUtf8, MapsEachByteToItsCodePoint) {
    EXPECT_EQ(latin1_to_utf8("Gr\xFC\xDF"
                             "e \xA9"),
              "Grüße ©");
    EXPECT_EQ(latin1_to_utf8(std::string("a\0b", 3)), "ab");
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(valid_utf8(latin1_to_utf8(all)), latin1_to_utf8(all));
}

}  // namespace
