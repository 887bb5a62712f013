// The bytes of a metafile string read in its font's character set, character by character, so
// that a player can tell which of the record's per-byte advances belong to which character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace forms::metafile {

struct TextChar {
    std::string utf8;        // the character (U+FFFD where the bytes mean nothing in the set)
    std::size_t first = 0;   // its first byte in the string
    std::size_t length = 1;  // how many bytes it took
};

struct DecodedText {
    std::vector<TextChar> chars;
    // Bytes that the character set does not define, each shown as U+FFFD.
    std::size_t undefined = 0;
    // False when the set is unknown, or the system cannot convert it, and the bytes were read
    // as Windows-1252 instead.
    bool known_set = true;
};

// The code page that a font's character set (LOGFONT lfCharSet) selects, by its iconv name;
// nullptr for the symbol set, which has a table of its own, and for sets we do not know.
const char* code_page(std::uint8_t char_set);

// Reads `bytes` in `char_set`: ANSI (0) and DEFAULT (1) as Windows-1252, SYMBOL (2) as the
// symbol face's Greek letters and signs, the Windows code pages 874 and 1250-1258, and the
// double-byte sets (Shift-JIS, GB 2312, Hangul, Big5, Johab) through the platform's converter.
DecodedText decode_text(std::span<const std::uint8_t> bytes, std::uint8_t char_set);

}  // namespace forms::metafile
