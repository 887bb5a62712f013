// Metafile strings to Unicode: the code pages through the platform's converter (code_page.h),
// one character at a time; the symbol set through a table of ours.
#include "forms/metafile/text.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "code_page.h"

namespace forms::metafile {

// Decodes a metafile string into characters, each holding its UTF-8 text and the offset and length
// of the bytes it came from. decode_text is the way in: the symbol set goes through the kSymbol
// table, any other through a converter opened under the name code_page gives. What cannot be
// decoded becomes a replacement character and is counted in undefined, while known_set is cleared
// when another code page had to stand in. append_utf8 writes the UTF-8 for these paths and for the
// Windows converter.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Five bits go in the lead byte and six in the next: U+03A9 gives CE A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Four, six and six bits: U+FFFD gives EF BF BD.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bits and three times six: U+1F600 gives F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// Stands for bytes with no character, so that they still take a place in the text.
constexpr char32_t kReplacement = 0xFFFD;

// The symbol face's codes 0x20 to 0xFF as Unicode (0: not defined). Letters are the Greek
// ones, the rest mathematical signs, arrows and the pieces of large brackets.
constexpr std::array<char32_t, 224> kSymbol = {
    // 0x20
    0x0020,
    0x0021,
    0x2200,
    0x0023,
    0x2203,
    0x0025,
    0x0026,
    0x220B,
    0x0028,
    0x0029,
    0x2217,
    0x002B,
    0x002C,
    0x2212,
    0x002E,
    0x002F,
    // 0x30
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    // 0x40
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x0394,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    // 0x50
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x03A9,
    0x039E,
    0x03A8,
    0x0396,
    0x005B,
    0x2234,
    0x005D,
    0x22A5,
    0x005F,
    // 0x60
    0x203E,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x03BC,
    0x03BD,
    0x03BF,
    // 0x70
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0x007B,
    0x007C,
    0x007D,
    0x223C,
    0,
    // 0x80, 0x90: not defined
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // 0xB0
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    // 0xC0
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    // 0xD0
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    // 0xE0
    0x25CA,
    0x2329,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    // 0xF0
    0,
    0x232A,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0,
};

// One character for each byte, undefined ones included, so character i always comes from byte i.
DecodedText symbol_text(std::span<const std::uint8_t> bytes) {
    DecodedText out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The table starts at 0x20, so lower codes must not reach the subtraction. 0x41 reads
        // entry 33, U+0391, and 0xFF the last, 223.
        char32_t c = bytes[i] >= 0x20 ? kSymbol[bytes[i] - 0x20] : 0;
        // Zero covers both the codes below 0x20 and the table's gaps, such as 0x7F.
        if (c == 0) {
            c = kReplacement;
            ++out.undefined;
        }
        TextChar one{{}, i, 1};
        append_utf8(one.utf8, c);
        out.chars.push_back(std::move(one));
    }
    return out;
}

}  // namespace

// The names are iconv's, and the other converters translate them: the Windows one takes the number
// after "CP", the browser one knows a fixed list. A new name has to suit all three. nullptr means
// the character set is not listed.
const char* code_page(std::uint8_t char_set) {
    switch (char_set) {
        case 0:  // ANSI
        case 1:  // DEFAULT
            return "CP1252";
        case 77:  // MAC
            return "MACINTOSH";
        case 128:  // SHIFTJIS
            return "CP932";
        case 129:  // HANGUL
            return "CP949";
        // The browser converter has no decoder for this one or for CP437, so there decode_text
        // falls back to CP1252.
        case 130:  // JOHAB
            return "JOHAB";
        case 134:  // GB2312
            return "CP936";
        case 136:  // CHINESEBIG5
            return "CP950";
        case 161:  // GREEK
            return "CP1253";
        case 162:  // TURKISH
            return "CP1254";
        case 163:  // VIETNAMESE
            return "CP1258";
        case 177:  // HEBREW
            return "CP1255";
        case 178:  // ARABIC
            return "CP1256";
        case 186:  // BALTIC
            return "CP1257";
        case 204:  // RUSSIAN
            return "CP1251";
        case 222:  // THAI
            return "CP874";
        case 238:  // EASTEUROPE
            return "CP1250";
        case 255:  // OEM
            return "CP437";
        default:
            return nullptr;
    }
}

DecodedText decode_text(std::span<const std::uint8_t> bytes, std::uint8_t char_set) {
    // Has to come first: code_page does not list 2, so symbol text would be read as CP1252 and
    // flagged as an unknown set.
    if (char_set == 2) return symbol_text(bytes);
    DecodedText out;
    const char* set = code_page(char_set);
    if (set == nullptr) out.known_set = false;
    std::unique_ptr<CodePageConverter> converter = open_code_page(set != nullptr ? set : "CP1252");
    // The set may be listed and still have no converter on this platform; it is then flagged like
    // an unlisted one.
    if (!converter) {
        out.known_set = false;
        converter = open_code_page("CP1252");
    }
    if (!converter) {
        // No converter at all: the bytes as Latin-1, which every byte is.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            TextChar one{{}, i, 1};
            // The byte's value is the code point: 0xE9 becomes U+00E9, written C3 A9.
            append_utf8(one.utf8, bytes[i]);
            out.chars.push_back(std::move(one));
        }
        return out;
    }
    // The step depends on the character: in CP932 the bytes 82 A0 are one character of length 2.
    for (std::size_t at = 0; at < bytes.size();) {
        TextChar one;
        if (converter->next(bytes, at, one)) {
            at += one.length;
        } else {
            // Built afresh, because a converter may have filled it in before reporting failure.
            // Only one byte is given up, so decoding resumes at the very next one.
            one = TextChar{{}, at, 1};
            append_utf8(one.utf8, kReplacement);
            ++out.undefined;
            ++at;
        }
        out.chars.push_back(std::move(one));
    }
    return out;
}

}  // namespace forms::metafile
