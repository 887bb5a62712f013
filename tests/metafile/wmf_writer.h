// A tiny writer of metafile bytes for tests: records are given as the 16-bit words the format
// stores (in the format's own, often reversed, field order), and the writer adds the headers
// and the end record. Function numbers and constants are written out from the published
// format here rather than taken from the reader, so that a wrong number in one shows up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace wmf_test {

// Record functions.
inline constexpr std::uint16_t kEof = 0x0000;
// In fixed-form records the high byte gives the number of parameter words: 0x0418 (ellipse) is
// written with four, 0x0817 (arc) with eight. Records with variable data do not follow this.
inline constexpr std::uint16_t kSetBkMode = 0x0102;
inline constexpr std::uint16_t kSetMapMode = 0x0103;
inline constexpr std::uint16_t kSetRop2 = 0x0104;
inline constexpr std::uint16_t kSetPolyFillMode = 0x0106;
inline constexpr std::uint16_t kSetRelAbs = 0x0105;
inline constexpr std::uint16_t kSetStretchBltMode = 0x0107;
inline constexpr std::uint16_t kSetMapperFlags = 0x0231;
inline constexpr std::uint16_t kRestoreDc = 0x0127;
inline constexpr std::uint16_t kSetBkColor = 0x0201;
inline constexpr std::uint16_t kSetTextColor = 0x0209;
inline constexpr std::uint16_t kSetWindowOrg = 0x020B;
inline constexpr std::uint16_t kSetWindowExt = 0x020C;
inline constexpr std::uint16_t kSetViewportOrg = 0x020D;
inline constexpr std::uint16_t kSetViewportExt = 0x020E;
inline constexpr std::uint16_t kOffsetWindowOrg = 0x020F;
inline constexpr std::uint16_t kOffsetViewportOrg = 0x0211;
inline constexpr std::uint16_t kLineTo = 0x0213;
inline constexpr std::uint16_t kMoveTo = 0x0214;
inline constexpr std::uint16_t kPolygon = 0x0324;
inline constexpr std::uint16_t kPolyline = 0x0325;
inline constexpr std::uint16_t kScaleWindowExt = 0x0410;
inline constexpr std::uint16_t kScaleViewportExt = 0x0412;
inline constexpr std::uint16_t kEllipse = 0x0418;
inline constexpr std::uint16_t kRectangle = 0x041B;
inline constexpr std::uint16_t kSetPixel = 0x041F;
inline constexpr std::uint16_t kTextOut = 0x0521;
inline constexpr std::uint16_t kPolyPolygon = 0x0538;
inline constexpr std::uint16_t kRoundRect = 0x061C;
inline constexpr std::uint16_t kPatBlt = 0x061D;
inline constexpr std::uint16_t kEscape = 0x0626;
inline constexpr std::uint16_t kCreateRegion = 0x06FF;
inline constexpr std::uint16_t kCreatePalette = 0x00F7;
inline constexpr std::uint16_t kExtTextOut = 0x0A32;
inline constexpr std::uint16_t kStretchDib = 0x0F43;
inline constexpr std::uint16_t kDibStretchBlt = 0x0B41;
inline constexpr std::uint16_t kDibBitBlt = 0x0940;
inline constexpr std::uint16_t kSetDibToDev = 0x0D33;
inline constexpr std::uint16_t kDibCreatePatternBrush = 0x0142;
inline constexpr std::uint16_t kCreatePatternBrush = 0x01F9;

// Ternary raster operations.
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086,
                               kSrcInvert = 0x00660046, kPatCopy = 0x00F00021,
                               kBlackness = 0x00000042, kWhiteness = 0x00FF0062,
                               kDstInvert = 0x00550009;

// A device-independent bitmap: an info header (or the old 12-byte core header), its colour
// table (0x00RRGGBB entries), bit-field masks, then `data` exactly as the file stores it.
struct DibFields {
    // Written in the header as given and not compared with the length of data, so a test can make
    // a bitmap whose fields disagree.
    int width = 2;
    int height = 2;  // negative: top-down
    int bits = 24;
    // Goes into the info header alone; the core header has no field for it. 3 is BI_BITFIELDS, the
    // value that goes with masks.
    int compression = 0;
    // Its size becomes the info header's count of colours used. The core header has no such count,
    // so there a reader has to work out the table's length from the bit depth.
    std::vector<std::uint32_t> palette{};
    // Written between the info header and the colour table; left out with a core header.
    std::vector<std::uint32_t> masks{};
    // Rows must already have the order and the padding to four bytes that the format asks for;
    // nothing is added.
    std::vector<std::uint8_t> data{};
    // Chooses the 12-byte header with 16-bit sizes and three-byte colour entries.
    bool core = false;
};

// A device-dependent bitmap (Bitmap16): its header, then `rows` as stored, from the top.
inline std::vector<std::uint8_t> ddb_bytes(int width, int height, int bits, int stride,
                                           const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> b;
    // The first word is the bitmap type, 0. Values are split low byte first: a width of 300,
    // 0x012C, becomes 2C 01. The stride is the caller's and is not checked against rows.
    for (const int v : {0, width, height, stride}) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    // One plane. This and the depth take a byte apiece, which makes the header ten bytes long.
    b.push_back(1);
    b.push_back(static_cast<std::uint8_t>(bits));
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

inline std::vector<std::uint8_t> dib_bytes(const DibFields& d) {
    std::vector<std::uint8_t> b;
    // Masking keeps the low 16 bits in two's complement, so a negative size is stored as the
    // format's signed word: -2 becomes FE FF.
    const auto put16 = [&](int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    // The low word goes first, so with put16 the four bytes come out in little-endian order.
    const auto put32 = [&](std::uint32_t v) {
        put16(static_cast<int>(v & 0xFFFF));
        put16(static_cast<int>(v >> 16));
    };
    // The leading size, 12 or 40, is what tells a reader which of the two headers follows.
    if (d.core) {
        put32(12);
        put16(d.width);
        put16(d.height);
        put16(1);
        put16(d.bits);
    } else {
        put32(40);
        put32(static_cast<std::uint32_t>(d.width));
        put32(static_cast<std::uint32_t>(d.height));
        put16(1);
        put16(d.bits);
        put32(static_cast<std::uint32_t>(d.compression));
        // The image size in bytes, taken from data itself; it therefore stays right for compressed
        // data too.
        put32(static_cast<std::uint32_t>(d.data.size()));
        put32(0);
        put32(0);
        // A count of 0, from an empty palette, means by the format the full table for the bit
        // depth, for 8 bits 256 entries. Leave palette empty just for depths without a table, or
        // to test that case.
        put32(static_cast<std::uint32_t>(d.palette.size()));
        put32(0);
        for (const auto m : d.masks) put32(m);
    }
    // Entries are stored blue, green, red: 0x00FF8000 becomes 00 80 FF, followed by a zero byte in
    // the info form.
    for (const auto c : d.palette) {
        b.insert(b.end(), {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c >> 16)});
        if (!d.core) b.push_back(0);
    }
    b.insert(b.end(), d.data.begin(), d.data.end());
    return b;
}
inline constexpr std::uint16_t kSetTextAlign = 0x012E;
inline constexpr std::uint16_t kSetTextCharExtra = 0x0108;
inline constexpr std::uint16_t kSetTextJustification = 0x020A;
inline constexpr std::uint16_t kOffsetClipRgn = 0x0220;
inline constexpr std::uint16_t kExcludeClipRect = 0x0415;
inline constexpr std::uint16_t kIntersectClipRect = 0x0416;
inline constexpr std::uint16_t kSelectClipRegion = 0x012C;
inline constexpr std::uint16_t kArc = 0x0817;
inline constexpr std::uint16_t kPie = 0x081A;
inline constexpr std::uint16_t kChord = 0x0830;
inline constexpr std::uint16_t kBitBlt = 0x0922;
inline constexpr std::uint16_t kStretchBlt = 0x0B23;
inline constexpr std::uint16_t kFloodFill = 0x0419;
inline constexpr std::uint16_t kExtFloodFill = 0x0548;
inline constexpr std::uint16_t kSetLayout = 0x0149;
inline constexpr std::uint16_t kSaveDc = 0x001E;
inline constexpr std::uint16_t kSelectObject = 0x012D;
inline constexpr std::uint16_t kDeleteObject = 0x01F0;
inline constexpr std::uint16_t kCreatePen = 0x02FA;
inline constexpr std::uint16_t kCreateFont = 0x02FB;
inline constexpr std::uint16_t kCreateBrush = 0x02FC;

// Pen, brush and hatch styles; modes.
inline constexpr std::uint16_t kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3,
                               kPsDashDotDot = 4, kPsNull = 5, kPsInsideFrame = 6;
// A hatched brush takes its pattern from the hatch value; the other two styles have no use for it.
inline constexpr std::uint16_t kBsSolid = 0, kBsNull = 1, kBsHatched = 2;
inline constexpr std::uint16_t kHsHorizontal = 0, kHsVertical = 1, kHsFDiagonal = 2,
                               kHsBDiagonal = 3, kHsCross = 4, kHsDiagCross = 5;
inline constexpr std::uint16_t kAlternate = 1, kWinding = 2;
inline constexpr std::uint16_t kTransparent = 1, kOpaque = 2;
inline constexpr std::uint16_t kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmTwips = 6,
                               kMmIsotropic = 7, kMmAnisotropic = 8;
inline constexpr std::uint16_t kR2Black = 1, kR2NotCopyPen = 4, kR2Not = 6, kR2XorPen = 7,
                               kR2MaskPen = 9, kR2NotXorPen = 10, kR2Nop = 11, kR2CopyPen = 13,
                               kR2MergePen = 15, kR2White = 16;

// A COLORREF: 0x00BBGGRR.
constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Red is in the low byte, so rgb(255, 0, 0) is 0x000000FF. DibFields::palette has red at the
    // other end; mixing the two up swaps red and blue.
    return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16);
}

// Keeps the low 16 bits, so signed values survive: -20 becomes 0xFFEC. Values out of range wrap
// silently, 70000 to 4464.
constexpr std::uint16_t word(int value) { return static_cast<std::uint16_t>(value); }

struct XY {
    int x;
    int y;
};

// Text alignment and ExtTextOut options.
inline constexpr std::uint16_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8,
                               kTaBaseline = 24;
// Bits that may be combined; ext_text_out writes its rectangle if at least one of them is set.
inline constexpr std::uint16_t kEtoOpaque = 2, kEtoClipped = 4;

// A LOGFONT as the writer stores it.
struct FontFields {
    // By the LOGFONT rule a negative height measures the characters, a positive one the whole
    // cell.
    int height = -20;
    // A borrowed pointer to a zero-terminated name, read when use_font is called. The record has
    // room for 32 bytes, terminator included.
    const char* face = "Arial";
    int weight = 400;
    int escapement = 0;  // tenths of a degree
    int char_set = 0;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    // 0 leaves the width to the font's own proportions.
    int width = 0;
};

// One scan of a region: the rows from top to bottom, covered by each span's [left, right).
struct Scan {
    int top;
    int bottom;
    std::vector<XY> spans;  // x: left, y: right
};

// Methods append to records_ and return the writer, so calls chain and play in the order written.
// Sizes, headers, checksum and end record are worked out in bytes(), so placeable, objects and
// version may be called at any point before it. Parameters are not validated, which lets a test
// write faulty records.
class WmfWriter {
  public:
    // Placeable with this bounding box (left, top, right, bottom) and units per inch.
    WmfWriter& placeable(int left, int top, int right, int bottom, int inch = 96) {
        placeable_ = true;
        // Held in the order the placeable header stores them, so bytes() copies them straight
        // across.
        bbox_ = {word(left), word(top), word(right), word(bottom)};
        inch_ = word(inch);
        return *this;
    }
    // The header's object count is what is set here, or 16; it is not derived from the records
    // that create objects.
    WmfWriter& objects(int count) {
        objects_ = word(count);
        return *this;
    }
    // Takes any number, so a test can write a version that a reader must refuse.
    WmfWriter& version(int v) {
        version_ = word(v);
        return *this;
    }

    // The way in for all records. It takes any function number and any words; the three words of
    // size and function are added in bytes() and must not be part of params.
    WmfWriter& record(std::uint16_t function, std::vector<std::uint16_t> params) {
        records_.emplace_back(function, std::move(params));
        return *this;
    }

    // Points are stored y first, here and in the other records that take a single point.
    WmfWriter& window_org(int x, int y) { return record(kSetWindowOrg, {word(y), word(x)}); }
    WmfWriter& window_ext(int x, int y) { return record(kSetWindowExt, {word(y), word(x)}); }
    // The width is stored as a point whose y is unused, hence the 0 between width and colour.
    WmfWriter& pen(int style, int width, std::uint32_t color) {
        return record(kCreatePen, {word(style), word(width), 0, low(color), high(color)});
    }
    // The hatch is written for all styles, so the record's length does not depend on the style.
    WmfWriter& brush(int style, std::uint32_t color, int hatch = 0) {
        return record(kCreateBrush, {word(style), low(color), high(color), word(hatch)});
    }
    // The index is a slot in the player's object table, where a new object takes the lowest free
    // slot.
    WmfWriter& select(int index) { return record(kSelectObject, {word(index)}); }
    // Frees a slot but leaves next_slot_ as it is. The next object then takes the freed slot, so
    // after a remove use pen or brush with an explicit select, not the use_ methods.
    WmfWriter& remove(int index) { return record(kDeleteObject, {word(index)}); }
    // Creates a pen or brush in the next slot of a fresh table and selects it.
    WmfWriter& use_pen(int style, int width, std::uint32_t color) {
        // The counter matches the table as long as all objects before this one were counted. pen()
        // alone is not: pen() followed by use_brush() puts the brush in slot 1 but selects slot 0.
        return pen(style, width, color).select(next_slot_++);
    }
    WmfWriter& use_brush(int style, std::uint32_t color, int hatch = 0) {
        // Pens, brushes, fonts and regions share one table and so one counter: after use_pen in
        // slot 0 the brush gets slot 1.
        return brush(style, color, hatch).select(next_slot_++);
    }
    WmfWriter& bk_mode(int mode) { return record(kSetBkMode, {word(mode)}); }
    WmfWriter& bk_color(std::uint32_t c) { return record(kSetBkColor, {low(c), high(c)}); }
    WmfWriter& fill_mode(int mode) { return record(kSetPolyFillMode, {word(mode)}); }
    WmfWriter& rop2(int mode) { return record(kSetRop2, {word(mode)}); }
    WmfWriter& map_mode(int mode) { return record(kSetMapMode, {word(mode)}); }
    WmfWriter& save() { return record(kSaveDc, {}); }
    // A negative number counts back from the latest save, so -1 undoes the last one; a positive
    // number names a saved state by its place.
    WmfWriter& restore(int which) { return record(kRestoreDc, {word(which)}); }

    // Bytes as the 16-bit words of a record, padded with a zero byte to a whole word.
    static void push_bytes(std::vector<std::uint16_t>& params, const std::vector<std::uint8_t>& b) {
        // The first byte goes into the low half of a word, and bytes() writes the low half first,
        // so the original order comes back in the file. Bytes 1, 2, 3 become 0x0201 and 0x0003.
        for (std::size_t i = 0; i < b.size(); i += 2) {
            params.push_back(
                static_cast<std::uint16_t>(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0)));
        }
    }
    // The terminating zero is left out, as text records carry a count. Text that itself holds a
    // zero byte needs the vector overload of text_out.
    static std::vector<std::uint8_t> bytes_of(const char* text) {
        std::vector<std::uint8_t> b;
        for (const char* c = text; *c != 0; ++c) b.push_back(static_cast<std::uint8_t>(*c));
        return b;
    }
    // A font in the next slot, selected.
    WmfWriter& use_font(const FontFields& f) {
        // The record is 18 bytes of fixed fields, five words and eight single bytes, then 32 for
        // the face name: 50 bytes, or 25 words.
        std::vector<std::uint8_t> b;
        // Goes through word() so that a negative height keeps its sign in 16 bits.
        const auto put = [&](int v) {
            b.push_back(static_cast<std::uint8_t>(word(v) & 0xFF));
            b.push_back(static_cast<std::uint8_t>(word(v) >> 8));
        };
        put(f.height);
        put(f.width);
        put(f.escapement);
        put(f.escapement);  // orientation
        put(f.weight);
        // The zeros after the character set are output precision, clip precision, quality, and
        // pitch and family.
        b.insert(b.end(),
                 {static_cast<std::uint8_t>(f.italic), static_cast<std::uint8_t>(f.underline),
                  static_cast<std::uint8_t>(f.strike_out), static_cast<std::uint8_t>(f.char_set), 0,
                  0, 0, 0});
        for (const char* c = f.face; *c != 0; ++c) b.push_back(static_cast<std::uint8_t>(*c));
        // Pads a short name with zeros and cuts a long one, so the record has a fixed length. A
        // name of 32 bytes or more is left without a terminator.
        b.resize(18 + 32, 0);
        std::vector<std::uint16_t> params;
        push_bytes(params, b);
        record(kCreateFont, std::move(params));
        return select(next_slot_++);
    }
    WmfWriter& text_out(int x, int y, const std::vector<std::uint8_t>& text) {
        // The count is in bytes, not words. "abc" is written as 3, two words of text with a zero
        // for padding, then y and x, so a reader must round the count up to find the position.
        std::vector<std::uint16_t> params{word(static_cast<int>(text.size()))};
        push_bytes(params, text);
        params.insert(params.end(), {word(y), word(x)});
        return record(kTextOut, std::move(params));
    }
    WmfWriter& text_out(int x, int y, const char* text) { return text_out(x, y, bytes_of(text)); }
    // ExtTextOut; the rectangle (l, t, r, b) is written with either option, the advances when
    // given.
    WmfWriter& ext_text_out(int x, int y, int options, std::array<int, 4> rect, const char* text,
                            const std::vector<int>& advances = {}) {
        const auto b = bytes_of(text);
        std::vector<std::uint16_t> params{word(y), word(x), word(static_cast<int>(b.size())),
                                          word(options)};
        // A reader expects the rectangle exactly when one of these bits is set; without them rect
        // is ignored, and writing it would shift the text.
        if ((options & (kEtoOpaque | kEtoClipped)) != 0) {
            for (const int v : rect) params.push_back(word(v));
        }
        push_bytes(params, b);
        // Written as given, without comparing their number with the length of the text. With none
        // given the record ends after the text.
        for (const int a : advances) params.push_back(word(a));
        return record(kExtTextOut, std::move(params));
    }
    // META_STRETCHDIB of the bitmap's (sx, sy, sw, sh) onto (dx, dy, dw, dh).
    // `usage` 1: the bitmap's table holds palette indices (DIB_PAL_COLORS).
    WmfWriter& stretch_dib(std::uint32_t rop, std::array<int, 4> src, std::array<int, 4> dst,
                           const std::vector<std::uint8_t>& dib, int usage = 0) {
        // src and dst are x, y, width, height and are stored back to front: a src of {1, 2, 3, 4}
        // goes out as 4, 3, 2, 1. The operation comes first, low word before high.
        std::vector<std::uint16_t> params{low(rop),     high(rop),    word(usage),  word(src[3]),
                                          word(src[2]), word(src[1]), word(src[0]), word(dst[3]),
                                          word(dst[2]), word(dst[1]), word(dst[0])};
        push_bytes(params, dib);
        return record(kStretchDib, std::move(params));
    }
    WmfWriter& dib_stretch_blt(std::uint32_t rop, std::array<int, 4> src, std::array<int, 4> dst,
                               const std::vector<std::uint8_t>& dib) {
        // As in stretch_dib, but this record has no usage word before the source.
        std::vector<std::uint16_t> params{low(rop),     high(rop),    word(src[3]),
                                          word(src[2]), word(src[1]), word(src[0])};
        // It makes up the 11 parameter words that the high byte of 0x0B41 names. A total of 3 + 11
        // words is how the format marks a record without a bitmap.
        if (dib.empty()) params.push_back(0);  // the reserved word of the form without one
        params.insert(params.end(), {word(dst[3]), word(dst[2]), word(dst[1]), word(dst[0])});
        push_bytes(params, dib);
        return record(kDibStretchBlt, std::move(params));
    }
    // META_DIBBITBLT of (width, height) from (sx, sy) to (dx, dy); no bitmap: the operation alone.
    WmfWriter& dib_bit_blt(std::uint32_t rop, int sx, int sy, std::array<int, 4> dst,
                           const std::vector<std::uint8_t>& dib) {
        // Just the position is given for the source; its size is that of dst, since this record
        // does not scale.
        std::vector<std::uint16_t> params{low(rop), high(rop), word(sy), word(sx)};
        // The reserved word again: 4 + 1 + 4 = 9 parameter words, the high byte of 0x0940, mark
        // the form without a bitmap.
        if (dib.empty()) params.push_back(0);
        params.insert(params.end(), {word(dst[3]), word(dst[2]), word(dst[1]), word(dst[0])});
        push_bytes(params, dib);
        return record(kDibBitBlt, std::move(params));
    }
    // META_PATBLT over (x, y, width, height).
    WmfWriter& pat_blt(std::uint32_t rop, std::array<int, 4> dst) {
        return record(
            kPatBlt, {low(rop), high(rop), word(dst[3]), word(dst[2]), word(dst[1]), word(dst[0])});
    }
    // The device-bitmap records, with a bitmap as ddb_bytes gives it.
    WmfWriter& bit_blt(std::uint32_t rop, int sx, int sy, std::array<int, 4> dst,
                       const std::vector<std::uint8_t>& ddb) {
        // No reserved word is added for an empty ddb, unlike in dib_bit_blt, so this writes the
        // form with a bitmap alone.
        std::vector<std::uint16_t> params{low(rop),     high(rop),    word(sy),     word(sx),
                                          word(dst[3]), word(dst[2]), word(dst[1]), word(dst[0])};
        push_bytes(params, ddb);
        return record(kBitBlt, std::move(params));
    }
    WmfWriter& stretch_blt(std::uint32_t rop, std::array<int, 4> src, std::array<int, 4> dst,
                           const std::vector<std::uint8_t>& ddb) {
        // The same layout as bit_blt with the source's height and width put in before its
        // position.
        std::vector<std::uint16_t> params{low(rop),     high(rop),    word(src[3]), word(src[2]),
                                          word(src[1]), word(src[0]), word(dst[3]), word(dst[2]),
                                          word(dst[1]), word(dst[0])};
        push_bytes(params, ddb);
        return record(kStretchBlt, std::move(params));
    }
    WmfWriter& set_dib_to_dev(std::array<int, 4> dst, const std::vector<std::uint8_t>& dib) {
        // In order: usage, number of scans, first scan, source y and x, then height, width, y and
        // x of the target. The scan count is the target's height, starting at scan 0, so the
        // bitmap's scans are given in one go from the bottom-left corner.
        std::vector<std::uint16_t> params{
            0, word(dst[3]), 0, 0, 0, word(dst[3]), word(dst[2]), word(dst[1]), word(dst[0])};
        push_bytes(params, dib);
        return record(kSetDibToDev, std::move(params));
    }
    // BS_DIBPATTERN (5) by default; BS_PATTERN is 3.
    // `usage` 1: the bitmap's table holds palette indices (DIB_PAL_COLORS).
    WmfWriter& pattern_brush(const std::vector<std::uint8_t>& dib, int style = 5, int usage = 0) {
        // Creates the brush without selecting or counting it; use_pattern_brush does both.
        std::vector<std::uint16_t> params{word(style), word(usage)};
        push_bytes(params, dib);
        return record(kDibCreatePatternBrush, std::move(params));
    }
    WmfWriter& use_pattern_brush(const std::vector<std::uint8_t>& dib, int style = 5) {
        // Usage stays 0, so the bitmap's table must hold colours. For palette indices call
        // pattern_brush and select the slot yourself.
        return pattern_brush(dib, style).select(next_slot_++);
    }

    // META_CREATEPATTERNBRUSH: a device bitmap's header (ddb_bytes without rows), four bytes
    // where its bits were in memory, eighteen reserved bytes, then its rows.
    WmfWriter& use_device_pattern_brush(int width, int height, int bits, int stride,
                                        const std::vector<std::uint8_t>& rows) {
        // Empty rows give the ten-byte header alone. With the 4 and 18 bytes added below, the
        // pattern starts at byte 32 of the parameters.
        auto bytes = ddb_bytes(width, height, bits, stride, {});
        bytes.resize(bytes.size() + 4 + 18, 0);
        bytes.insert(bytes.end(), rows.begin(), rows.end());
        std::vector<std::uint16_t> params;
        push_bytes(params, bytes);
        record(kCreatePatternBrush, std::move(params));
        return select(next_slot_++);
    }

    WmfWriter& text_align(int mode) { return record(kSetTextAlign, {word(mode)}); }
    WmfWriter& text_color(std::uint32_t c) { return record(kSetTextColor, {low(c), high(c)}); }
    WmfWriter& char_extra(int extra) { return record(kSetTextCharExtra, {word(extra)}); }
    WmfWriter& justification(int extra, int count) {
        // The count of break characters is stored before the extra space, the reverse of this
        // method's arguments.
        return record(kSetTextJustification, {word(count), word(extra)});
    }

    // Flood fills: to a border colour, or (type 1) across a surface of one.
    WmfWriter& flood_fill(int x, int y, std::uint32_t c) {
        // The colour precedes the point, which is again y first.
        return record(kFloodFill, {low(c), high(c), word(y), word(x)});
    }
    WmfWriter& ext_flood_fill(int type, int x, int y, std::uint32_t c) {
        // Type 0 fills up to a border of the colour, as flood_fill does; the type word is the one
        // difference in the layout.
        return record(kExtFloodFill, {word(type), low(c), high(c), word(y), word(x)});
    }
    // The second word is reserved and written as 0.
    WmfWriter& layout(int flags) { return record(kSetLayout, {word(flags), 0}); }

    WmfWriter& intersect_clip(int l, int t, int r, int b) {
        return box(kIntersectClipRect, l, t, r, b);
    }
    WmfWriter& exclude_clip(int l, int t, int r, int b) {
        return box(kExcludeClipRect, l, t, r, b);
    }
    WmfWriter& offset_clip(int dx, int dy) { return record(kOffsetClipRgn, {word(dy), word(dx)}); }
    // The index is the slot of a region made earlier with region().
    WmfWriter& select_clip(int index) { return record(kSelectClipRegion, {word(index)}); }
    // The records that draw a region object.
    WmfWriter& fill_region(int region, int brush) {
        // Both arguments are object table slots, so the brush need not be the selected one.
        return record(0x0228, {word(region), word(brush)});
    }
    WmfWriter& paint_region(int region) { return record(0x012B, {word(region)}); }
    WmfWriter& invert_region(int region) { return record(0x012A, {word(region)}); }
    WmfWriter& frame_region(int region, int brush, int width, int height) {
        // Height goes before width, in keeping with y before x elsewhere.
        return record(0x0429, {word(region), word(brush), word(height), word(width)});
    }
    // A region object of these scans; it takes the next slot of the table like any object.
    WmfWriter& region(const std::vector<Scan>& scans) {
        // Eleven header words. 6 is the object type the format sets for regions; the scan count is
        // filled in, while the region's size, largest scan and bounding box stay 0. A reader has
        // to take the shape from the scans.
        std::vector<std::uint16_t> params{0, 6, 0, 0, 0, word(static_cast<int>(scans.size())),
                                          0, 0, 0, 0, 0};
        for (const Scan& scan : scans) {
            // Counts coordinates, not spans, and stands both before and after them so that a scan
            // can be walked from either end. Two spans give 4, top, bottom, four coordinates, 4.
            const int count = static_cast<int>(scan.spans.size()) * 2;
            params.insert(params.end(), {word(count), word(scan.top), word(scan.bottom)});
            for (const XY span : scan.spans)
                params.insert(params.end(), {word(span.x), word(span.y)});
            params.push_back(word(count));
        }
        // Counted although nothing is selected here, so that a later use_brush still selects its
        // own slot. The caller refers to the region by that number: 0 if it is the first object.
        ++next_slot_;
        return record(kCreateRegion, std::move(params));
    }

    WmfWriter& rectangle(int l, int t, int r, int b) { return box(kRectangle, l, t, r, b); }
    WmfWriter& ellipse(int l, int t, int r, int b) { return box(kEllipse, l, t, r, b); }
    WmfWriter& round_rect(int l, int t, int r, int b, int w, int h) {
        // The corner ellipse's height and width go before the box, which is stored bottom, right,
        // top, left.
        return record(kRoundRect, {word(h), word(w), word(b), word(r), word(t), word(l)});
    }
    // Arc, pie or chord of the ellipse in the box, from the radial through start to end.
    WmfWriter& arc_like(std::uint16_t function, int l, int t, int r, int b, XY start, XY end) {
        // The whole argument list is stored back to front, so the end point comes first. The same
        // layout serves kArc, kPie and kChord.
        return record(function, {word(end.y), word(end.x), word(start.y), word(start.x), word(b),
                                 word(r), word(t), word(l)});
    }
    WmfWriter& poly(std::uint16_t function, std::initializer_list<XY> points) {
        // Here x precedes y, unlike in the records that take a single point. The leading count is
        // of points, not words.
        std::vector<std::uint16_t> params{word(static_cast<int>(points.size()))};
        for (const XY p : points) {
            params.push_back(word(p.x));
            params.push_back(word(p.y));
        }
        return record(function, std::move(params));
    }
    WmfWriter& polygon(std::initializer_list<XY> points) { return poly(kPolygon, points); }
    WmfWriter& polyline(std::initializer_list<XY> points) { return poly(kPolyline, points); }
    WmfWriter& poly_polygon(std::initializer_list<std::initializer_list<XY>> polygons) {
        // The point counts of all polygons come before the first point. A triangle and a square
        // give 2, 3, 4 and then 14 coordinate words.
        std::vector<std::uint16_t> params{word(static_cast<int>(polygons.size()))};
        for (const auto& polygon : polygons)
            params.push_back(word(static_cast<int>(polygon.size())));
        for (const auto& polygon : polygons) {
            for (const XY p : polygon) {
                params.push_back(word(p.x));
                params.push_back(word(p.y));
            }
        }
        return record(kPolyPolygon, std::move(params));
    }
    WmfWriter& move_to(int x, int y) { return record(kMoveTo, {word(y), word(x)}); }
    WmfWriter& line_to(int x, int y) { return record(kLineTo, {word(y), word(x)}); }
    WmfWriter& set_pixel(int x, int y, std::uint32_t c) {
        // The colour's two words come first, then y and x.
        return record(kSetPixel, {low(c), high(c), word(y), word(x)});
    }

    // Offset of the first record: after the 22-byte placeable header, if any, and the
    // 18-byte standard header.
    std::size_t first_record_offset() const { return (placeable_ ? 22 : 0) + 18; }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint16_t> body;
        // The smallest record is three words, the size of the end record, so this holds for a file
        // with no others.
        std::uint32_t largest = 3;
        for (const auto& [function, params] : records_) {
            // A record's size is in words and counts its own two size words and the function.
            const auto size = static_cast<std::uint32_t>(3 + params.size());
            largest = std::max(largest, size);
            body.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
            body.push_back(static_cast<std::uint16_t>(size >> 16));
            body.push_back(function);
            body.insert(body.end(), params.begin(), params.end());
        }
        body.insert(body.end(), {3, 0, kEof});
        // Nine header words plus the records and the end record; the placeable header is not
        // counted. The red picture of the tool's test has 40 words of records, so 49, or 98 bytes
        // of its 120.
        const auto total = static_cast<std::uint32_t>(9 + body.size());

        std::vector<std::uint16_t> words;
        if (placeable_) {
            // The key 0x9AC6CDD7 with its low word first, an unused handle, the box, the units per
            // inch and two reserved words.
            words = {0xCDD7, 0x9AC6, 0, bbox_[0], bbox_[1], bbox_[2], bbox_[3], inch_, 0, 0};
            std::uint16_t checksum = 0;
            // XOR of the ten words so far. Appended as the eleventh, it lies at byte 20 and brings
            // the header to 22 bytes.
            for (const auto w : words) checksum ^= w;
            words.push_back(checksum);
        }
        // Type 1, header size of 9 words, version, total size, object count, largest record, and a
        // last field that is 0.
        words.insert(words.end(), {1, 9, version_, word(total & 0xFFFF), word(total >> 16),
                                   objects_, word(largest & 0xFFFF), word(largest >> 16), 0});
        words.insert(words.end(), body.begin(), body.end());

        std::vector<std::uint8_t> out;
        // Low byte first whatever the machine's own byte order, so the same calls give the same
        // file everywhere.
        for (const auto w : words) {
            out.push_back(static_cast<std::uint8_t>(w & 0xFF));
            out.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        return out;
    }

  private:
    // low and high split a colour or raster operation into two words; records store the low one
    // first.
    static std::uint16_t low(std::uint32_t c) { return static_cast<std::uint16_t>(c & 0xFFFF); }
    static std::uint16_t high(std::uint32_t c) { return static_cast<std::uint16_t>(c >> 16); }
    // Serves the records that consist of a rectangle alone, which the format stores bottom, right,
    // top, left.
    WmfWriter& box(std::uint16_t function, int l, int t, int r, int b) {
        return record(function, {word(b), word(r), word(t), word(l)});
    }

    bool placeable_ = false;
    std::array<std::uint16_t, 4> bbox_{};
    std::uint16_t inch_ = 96;
    std::uint16_t objects_ = 16;
    std::uint16_t version_ = 0x0300;
    // The slot that the next counted object is expected to take; it is never lowered.
    int next_slot_ = 0;
    // Function and parameters in playing order, without sizes, which bytes() works out from the
    // parameters' length.
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> records_;
};

// Little-endian patching of a written file, for making broken ones.
inline void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    // at() checks the index, so an offset past the end throws and fails the test instead of
    // writing outside the vector.
    bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}
inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    // The low word goes to the lower offset. put32(b, 28, 41) therefore writes 29 00 00 00 in hex
    // from byte 28 on.
    put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace wmf_test
