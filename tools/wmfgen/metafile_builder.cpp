/*
 * Builds a Windows metafile in memory, one record at a time, and turns it into the bytes of a
 * file. Drawing and state calls lay out their arguments as 16-bit words and hand them to record(),
 * which appends them to records_ and tracks the largest record. Calls that create an object also
 * claim an entry in slots_; the number they return is what later select, fill and delete calls
 * must pass, so the order of calls matters. saved_states_ follows saves and restores in the same
 * way. Arguments that fail a check raise BuildError before their record is appended. finish()
 * wraps the accumulated words in headers and an end record.
 */
#include "wmfgen/metafile_builder.h"

#include <algorithm>
#include <limits>

namespace wmfgen {
namespace {

using forms::metafile::Function;

// GDI's MFCOMMENT escape number: comment() passes it to escape() to carry text that draws nothing.
constexpr std::uint16_t kCommentEscape = 0x000F;
// The fixed size of a LOGFONT face name, its closing zero included, so a name has at most 31 bytes
// of its own.
constexpr std::size_t kFaceNameBytes = 32;

// Keeps the two's complement bits of a signed coordinate: -1 becomes 0xFFFF, which a reader turns
// back into -1.
std::uint16_t word(std::int16_t value) { return static_cast<std::uint16_t>(value); }

// COLORREF: red in the low byte, then green, blue and a zero byte.
void push_colour(std::vector<std::uint16_t>& params, Colour colour) {
    // Red 0x12 and green 0x34 give the word 0x3412, stored low byte first, so red comes first in
    // the file.
    params.push_back(static_cast<std::uint16_t>(colour.red | (colour.green << 8)));
    // The fourth byte comes from colour.flags, which lets create_palette() and
    // set_palette_entries() use this same layout for palette entries, where that byte holds the
    // entry's flags.
    params.push_back(static_cast<std::uint16_t>(colour.blue | (colour.flags << 8)));
}

// `what` names the shape in the error message, article included, as in "a polygon". The check
// comes before the push, so a refused count adds nothing to `params`.
void push_point_count(std::vector<std::uint16_t>& params, std::size_t count,
                      std::string_view what) {
    // The record's point count is read as a signed 16-bit number, hence the limit of 32767 and not
    // 65535.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        throw BuildError(std::string(what) + " has more points than a record can hold (32767)");
    }
    params.push_back(static_cast<std::uint16_t>(count));
}

// Points in a list go x first, then y. Single positions, as in move_to(), go the other way round,
// so this cannot serve for them.
void push_points(std::vector<std::uint16_t>& params, std::span<const Point> points) {
    for (const Point& p : points) {
        params.push_back(word(p.x));
        params.push_back(word(p.y));
    }
}

// Rectangle-shaped records store their corners bottom, right, top, left.
std::vector<std::uint16_t> box_params(Rect box) {
    // A box with left 1, top 2, right 30 and bottom 40 becomes 40, 30, 2, 1. Regions and the
    // rectangle of ext_text_out() use other orders and do not come through here.
    return {word(box.bottom), word(box.right), word(box.top), word(box.left)};
}

// Writes the low byte first whatever the byte order of the machine: 0x9AC6 becomes C6 9A.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low word first, and each word low byte first, so the four bytes come out in little-endian order.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Bytes as the words of a record, the last one padded with a zero.
void push_byte_words(std::vector<std::uint16_t>& params, std::span<const std::uint8_t> bytes) {
    // The bytes 01 02 03 give the words 0x0201 and 0x0003. The padding is needed because a
    // record's size counts whole words.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint8_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        params.push_back(static_cast<std::uint16_t>(bytes[i] | (high << 8)));
    }
}

// `bytes` is 1 to 4: the value has no more.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    // With at most 4 bytes the shift stays at 24 or less; a shift by 32 would be undefined for a
    // 32-bit value. Bits of `v` above the bytes asked for are dropped.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Shared by the DIB and device bitmap writers, whose loops index `pixels` by row and column
// without checks of their own.
void check_bitmap(const Bitmap& b) {
    // This must come first. It keeps negative sides out of the casts below, and with both sides at
    // most 4096 the product is at most 16777216, which fits an int in the message.
    if (b.width < 1 || b.height < 1 || b.width > 4096 || b.height > 4096) {
        throw BuildError("a bitmap is 1 to 4096 pixels on each side");
    }
    if (b.pixels.size() != static_cast<std::size_t>(b.width) * b.height) {
        throw BuildError("a bitmap of " + std::to_string(b.width) + " x " +
                         std::to_string(b.height) + " needs " + std::to_string(b.width * b.height) +
                         " pixels, not " + std::to_string(b.pixels.size()));
    }
    // Bits and indices must fit the one bit or one byte they are stored in. Colours pass unchecked
    // here, since the writers take their low 24 bits and ignore the rest.
    for (const std::uint32_t p : b.pixels) {
        if ((b.kind == Bitmap::Kind::Bits && p > 1) ||
            (b.kind == Bitmap::Kind::Indices && p > 255)) {
            throw BuildError(b.kind == Bitmap::Kind::Bits ? "a bit is 0 or 1"
                                                          : "a palette index is 0 to 255");
        }
    }
}

// A device-independent bitmap, bottom-up: 24 bits for colours, one bit (black and white) for
// bits, 8 bits and a table of palette indices (DIB_PAL_COLORS, the colour usage 1) for indices.
std::vector<std::uint8_t> dib_of(const Bitmap& b) {
    check_bitmap(b);
    const int bits = b.kind == Bitmap::Kind::Colours ? 24 : b.kind == Bitmap::Kind::Bits ? 1 : 8;
    // The number of entries in the colour table. It stays 0 for 24-bit pixels, which hold their
    // colours themselves.
    std::uint32_t table = 0;
    if (b.kind == Bitmap::Kind::Bits) table = 2;
    if (b.kind == Bitmap::Kind::Indices) {
        // The table must reach the highest index used: pixels 0, 3 and 1 need 4 entries.
        // check_bitmap() has already limited indices to 255, so there are at most 256.
        for (const std::uint32_t p : b.pixels) table = std::max(table, p + 1);
    }
    // Rows of a DIB fill whole 32-bit units. A width of 5 at 24 bits is 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes; at one bit it gives 4.
    const std::size_t stride = (static_cast<std::size_t>(b.width) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> dib;
    put_le(dib, 40, 4);  // BITMAPINFOHEADER: size, width, height (bottom-up), planes, bits
    put_le(dib, static_cast<std::uint32_t>(b.width), 4);
    put_le(dib, static_cast<std::uint32_t>(b.height), 4);
    put_le(dib, 1, 2);
    put_le(dib, static_cast<std::uint32_t>(bits), 2);
    put_le(dib, 0, 4);  // no compression
    put_le(dib, static_cast<std::uint32_t>(stride * b.height), 4);
    put_le(dib, 0, 4);  // resolutions: horizontal, vertical
    put_le(dib, 0, 4);
    // Colours used: the reader takes the table's length from here, and so finds where the pixels
    // start. It must match the number of entries written below.
    put_le(dib, table, 4);
    put_le(dib, 0, 4);
    if (b.kind == Bitmap::Kind::Bits) {
        // Entry 0 is black and entry 1 white, so a set bit in the rows means white.
        put_le(dib, 0x000000, 4);
        put_le(dib, 0xFFFFFF, 4);
    }
    // Entry i holds the number i, in 16 bits and not the 32 of a colour, so a pixel's value picks
    // the palette entry of the same number. For other kinds the loop does not run.
    for (std::uint32_t i = 0; b.kind == Bitmap::Kind::Indices && i < table; ++i) put_le(dib, i, 2);
    // `pixels` starts with the top row, while a positive height in the header means bottom-up, so
    // the rows are written from the last to the first.
    for (int row = b.height - 1; row >= 0; --row) {
        std::vector<std::uint8_t> line(stride, 0);
        for (int x = 0; x < b.width; ++x) {
            const std::uint32_t p = b.pixels[static_cast<std::size_t>(row) * b.width + x];
            if (bits == 1) {
                // The leftmost pixel sits in the highest bit: x = 10 sets 0x80 >> 2, that is 0x20,
                // in byte 1.
                if (p != 0) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else if (bits == 8) {
                line[x] = static_cast<std::uint8_t>(p);
            } else {
                // A pixel is 0xRRGGBB, so its low byte is blue; the DIB wants blue, green, red.
                // Bytes past 3 * width keep the zeros that `line` started with.
                line[3 * x] = static_cast<std::uint8_t>(p);
                line[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
                line[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
            }
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    return dib;
}

// An old device bitmap's header (type, width, height, bytes a row, planes, bits a pixel) and,
// apart, its rows from the top, each a whole number of words: 24 bits for colours, one for bits.
std::vector<std::uint8_t> ddb_header(const Bitmap& b, std::size_t& stride) {
    // Sets `stride` as well as returning the 10 header bytes; the caller passes it on to
    // ddb_rows(). The check runs first, so a refused bitmap leaves `stride` untouched.
    check_bitmap(b);
    if (b.kind == Bitmap::Kind::Indices) {
        throw BuildError("a device bitmap holds colours or bits, not palette indices");
    }
    const int bits = b.kind == Bitmap::Kind::Bits ? 1 : 24;
    // Rows here end on 16 bits, not on 32 as in dib_of(). A width of 5 at one bit takes (5 + 15) /
    // 16 * 2 = 2 bytes, where a DIB row takes 4.
    stride = (static_cast<std::size_t>(b.width) * bits + 15) / 16 * 2;
    std::vector<std::uint8_t> out;
    put_le(out, 0, 2);
    put_le(out, static_cast<std::uint32_t>(b.width), 2);
    put_le(out, static_cast<std::uint32_t>(b.height), 2);
    put_le(out, static_cast<std::uint32_t>(stride), 2);
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

// `stride` must be the one ddb_header() set for the same bitmap: each line is allocated from it,
// and the writes into the line rely on its being long enough. Unlike a DIB, the top row comes
// first.
std::vector<std::uint8_t> ddb_rows(const Bitmap& b, std::size_t stride) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < b.height; ++row) {
        std::vector<std::uint8_t> line(stride, 0);
        for (int x = 0; x < b.width; ++x) {
            const std::uint32_t p = b.pixels[static_cast<std::size_t>(row) * b.width + x];
            if (b.kind == Bitmap::Kind::Bits) {
                if (p != 0) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                line[3 * x] = static_cast<std::uint8_t>(p);
                line[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
                line[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

}  // namespace

// Makes a builder whose file has no placeable header. The three ones merely satisfy the
// constructor's checks; finish() writes those values in that header alone, so they never reach the
// output.
MetafileBuilder MetafileBuilder::plain() {
    MetafileBuilder builder(1, 1, 1);
    builder.placeable_ = false;
    return builder;
}

// The size and units per inch go into the placeable header and have no effect on the coordinates
// of the records.
MetafileBuilder::MetafileBuilder(std::int16_t width, std::int16_t height,
                                 std::uint16_t units_per_inch)
    : width_(width), height_(height), units_per_inch_(units_per_inch) {
    if (width <= 0 || height <= 0)
        throw BuildError("the picture needs a positive width and height");
    // Readers divide by this number to find the physical size of the picture.
    if (units_per_inch == 0)
        throw BuildError("the picture needs a positive number of units per inch");
}

// Appends one record: its size in words, its function number, then the parameters. The size counts
// its own two words and the function, so line_to() with 2 parameters makes a record of 5 words.
// Nothing here checks the parameters against the function; each caller must lay them out in the
// order its record expects.
void MetafileBuilder::record(Function function, std::span<const std::uint16_t> params) {
    const std::size_t words = 3 + params.size();
    // Half the 32-bit range, so that the size in bytes, twice the words, fits 32 bits as well.
    if (words > std::numeric_limits<std::uint32_t>::max() / 2) throw BuildError("record too large");
    const auto size = static_cast<std::uint32_t>(words);
    // The 32-bit size is split low word first, since finish() writes records_ out word by word.
    records_.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
    records_.push_back(static_cast<std::uint16_t>(size >> 16));
    records_.push_back(static_cast<std::uint16_t>(function));
    records_.insert(records_.end(), params.begin(), params.end());
    // The file header has to state the largest record, which players use to size a buffer.
    if (size > largest_record_) largest_record_ = size;
}

// Claims the lowest free entry, as a player does when it meets a create record. The file never
// states the number, so both sides agree only if each create record goes with exactly one call to
// this, in the same order. With 0, 1 and 2 taken and 1 deleted, the next object gets 1, and the
// one after it 3.
std::uint16_t MetafileBuilder::take_slot() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i]) {
            slots_[i] = true;
            return static_cast<std::uint16_t>(i);
        }
    }
    // The header holds the table's size in 16 bits, so the table stops growing at 65535 entries.
    // Freed entries are still handed out, by the loop above.
    if (slots_.size() >= std::numeric_limits<std::uint16_t>::max()) {
        throw BuildError("the object table is full (65535 objects)");
    }
    slots_.push_back(true);
    return static_cast<std::uint16_t>(slots_.size() - 1);
}

// A number past the end of the table counts as free, so callers may ask about any value.
bool MetafileBuilder::slot_in_use(std::uint16_t slot) const {
    return slot < slots_.size() && slots_[slot];
}

// `action` is the verb of the message, with a preposition where needed: "frame with" and 5 give
// "cannot frame with object 5: no object lives in that slot".
void MetafileBuilder::require_object(std::uint16_t slot, std::string_view action) const {
    if (!slot_in_use(slot)) {
        throw BuildError("cannot " + std::string(action) + " object " + std::to_string(slot) +
                         ": no object lives in that slot");
    }
}

std::uint16_t MetafileBuilder::create_pen(PenStyle style, std::int16_t width, Colour colour) {
    if (width < 0) throw BuildError("a pen cannot have a negative width");
    // LogPen: style, width as a point whose y is unused, colour.
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(style), word(width), 0};
    push_colour(params, colour);
    // Taken after the check above, so a refused pen leaves no entry behind. An entry without a
    // record would shift the numbers of later objects away from those the player assigns.
    const std::uint16_t slot = take_slot();
    record(Function::CreatePenIndirect, params);
    return slot;
}

// Style, colour, hatch, in LOGBRUSH order. The hatch word is written whatever the style, because
// the record has a fixed length.
std::uint16_t MetafileBuilder::create_brush(BrushStyle style, Colour colour, Hatch hatch) {
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(style)};
    push_colour(params, colour);
    params.push_back(static_cast<std::uint16_t>(hatch));
    const std::uint16_t slot = take_slot();
    record(Function::CreateBrushIndirect, params);
    return slot;
}

// `rows` holds the pattern from its top row down, one byte a row, with the leftmost pixel in the
// highest bit. The result is a whole DIB inside the record, not a reference to one.
std::uint16_t MetafileBuilder::create_mono_pattern_brush(std::span<const std::uint8_t, 8> rows) {
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t v, int count) { put_le(bytes, v, count); };
    put(40, 4);  // BITMAPINFOHEADER of 8 x 8 at one bit, bottom-up, two colours
    put(8, 4);
    put(8, 4);
    put(1, 2);
    put(1, 2);
    put(0, 4);
    // The size of the pixels: 8 rows of 4 bytes.
    put(32, 4);
    put(0, 4);  // resolutions: horizontal, vertical
    put(0, 4);
    put(2, 4);
    put(0, 4);
    put(0x000000, 4);  // the table, which the pattern's colours do not come from
    put(0xFFFFFF, 4);
    // Bottom row first, as in dib_of(). Writing the byte as a 32-bit value supplies the row's
    // padding: 0xAA becomes AA 00 00 00.
    for (int row = 7; row >= 0; --row) put(rows[static_cast<std::size_t>(row)], 4);
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(BrushStyle::Pattern), 0};
    // The header, table and rows make 40 + 8 + 32 = 80 bytes, an even number, so bytes[i + 1] is
    // always there.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        params.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    const std::uint16_t slot = take_slot();
    record(Function::DibCreatePatternBrush, params);
    return slot;
}

// Lays out the font as a 16-bit LOGFONT of fixed length: 18 bytes of numbers and flags, then 32
// for the face name.
std::uint16_t MetafileBuilder::create_font(const Font& font) {
    // The comparison is >= so that at least one of the 32 bytes is left for the closing zero.
    if (font.face.size() >= kFaceNameBytes) {
        throw BuildError("a font face name has at most " + std::to_string(kFaceNameBytes - 1) +
                         " characters");
    }
    std::vector<std::uint8_t> bytes;
    put16(bytes, word(font.height));
    put16(bytes, word(font.width));
    put16(bytes, word(font.escapement));
    put16(bytes, word(font.escapement));  // orientation, as the escapement
    put16(bytes, word(font.weight));
    bytes.push_back(font.italic ? 1 : 0);
    bytes.push_back(font.underline ? 1 : 0);
    bytes.push_back(font.strikeout ? 1 : 0);
    bytes.push_back(font.charset);
    bytes.insert(bytes.end(), {0, 0, 0, 0});  // precisions, quality, pitch and family: defaults
    bytes.insert(bytes.end(), font.face.begin(), font.face.end());
    // Pads the name to exactly 32 bytes: "Arial" gets 27 zeros. The total is then always 50 bytes,
    // which is why the loop below can take them in pairs without a check.
    bytes.resize(bytes.size() + kFaceNameBytes - font.face.size(), 0);

    std::vector<std::uint16_t> params;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        params.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    const std::uint16_t slot = take_slot();
    record(Function::CreateFontIndirect, params);
    return slot;
}

void MetafileBuilder::select_object(std::uint16_t slot) {
    require_object(slot, "select");
    const std::uint16_t params[] = {slot};
    record(Function::SelectObject, params);
}

// Frees the entry for the next object created, which will get this number if it is the lowest free
// one. The caller must not go on using the old number for the deleted object.
void MetafileBuilder::delete_object(std::uint16_t slot) {
    require_object(slot, "delete");
    const std::uint16_t params[] = {slot};
    record(Function::DeleteObject, params);
    // The entry is cleared, not removed: the numbers of later entries must stay as they are, and
    // finish() needs the table's full length.
    slots_[slot] = false;
}

// The shared body of polygon() and polyline(): a count, then x and y of each point. Three points
// make 7 parameters and a record of 10 words. Any function other than Polygon is called a polyline
// in the messages.
void MetafileBuilder::points_record(Function function, std::span<const Point> points) {
    const char* what = function == Function::Polygon ? "a polygon" : "a polyline";
    if (points.size() < 2) throw BuildError(std::string(what) + " needs at least 2 points");
    std::vector<std::uint16_t> params;
    push_point_count(params, points.size(), what);
    push_points(params, points);
    record(function, params);
}

void MetafileBuilder::polygon(std::span<const Point> points) {
    points_record(Function::Polygon, points);
}

void MetafileBuilder::polyline(std::span<const Point> points) {
    points_record(Function::Polyline, points);
}

// The record holds the number of polygons, then each polygon's point count, then the points. Two
// triangles give 2, 3, 3 and 12 coordinates.
void MetafileBuilder::polypolygon(std::span<const std::vector<Point>> polygons) {
    if (polygons.empty()) throw BuildError("a polypolygon needs at least 1 polygon");
    if (polygons.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw BuildError("a polypolygon has more polygons than a record can hold (65535)");
    }
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(polygons.size())};
    for (const auto& points : polygons) {
        if (points.size() < 2)
            throw BuildError("each polygon of a polypolygon needs at least 2 points");
        push_point_count(params, points.size(), "a polygon of a polypolygon");
    }
    // A second pass, since the points may start only after the last count; a reader splits the
    // single run of points by those counts.
    for (const auto& points : polygons) push_points(params, points);
    record(Function::PolyPolygon, params);
}

void MetafileBuilder::ellipse(Rect box) { record(Function::Ellipse, box_params(box)); }

void MetafileBuilder::rectangle(Rect box) { record(Function::Rectangle, box_params(box)); }

// The corner sizes come before the box, height before width, which continues the bottom, right,
// top, left order of box_params().
void MetafileBuilder::round_rect(Rect box, std::int16_t corner_width, std::int16_t corner_height) {
    std::vector<std::uint16_t> params{word(corner_height), word(corner_width)};
    const auto corners = box_params(box);
    params.insert(params.end(), corners.begin(), corners.end());
    record(Function::RoundRect, params);
}

void MetafileBuilder::set_map_mode(MapMode mode) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(mode)};
    record(Function::SetMapMode, params);
}

// y goes before x, as in the other records that hold a single position, offset or extent: (10, 20)
// is written as 20, 10.
void MetafileBuilder::set_window_org(std::int16_t x, std::int16_t y) {
    const std::uint16_t params[] = {word(y), word(x)};
    record(Function::SetWindowOrg, params);
}

// Negative extents pass, as they flip an axis. Zero is refused because the mapping divides by the
// window extent.
void MetafileBuilder::set_window_ext(std::int16_t width, std::int16_t height) {
    if (width == 0 || height == 0) throw BuildError("a window extent cannot be zero");
    const std::uint16_t params[] = {word(height), word(width)};
    record(Function::SetWindowExt, params);
}

void MetafileBuilder::set_poly_fill_mode(PolyFillMode mode) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(mode)};
    record(Function::SetPolyFillMode, params);
}

void MetafileBuilder::set_stretch_blt_mode(StretchMode mode) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(mode)};
    record(Function::SetStretchBltMode, params);
}

// A 32-bit value takes two parameters, the low word first.
void MetafileBuilder::set_mapper_flags(std::uint32_t flags) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(flags & 0xFFFF),
                                    static_cast<std::uint16_t>(flags >> 16)};
    record(Function::SetMapperFlags, params);
}

void MetafileBuilder::set_rel_abs(std::uint16_t mode) {
    const std::uint16_t params[] = {mode};
    record(Function::SetRelAbs, params);
}

void MetafileBuilder::set_bk_mode(BkMode mode) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(mode)};
    record(Function::SetBkMode, params);
}

void MetafileBuilder::set_bk_colour(Colour colour) {
    std::vector<std::uint16_t> params;
    push_colour(params, colour);
    record(Function::SetBkColor, params);
}

void MetafileBuilder::set_text_colour(Colour colour) {
    std::vector<std::uint16_t> params;
    push_colour(params, colour);
    record(Function::SetTextColor, params);
}

void MetafileBuilder::set_rop2(Rop2 op) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(op)};
    record(Function::SetRop2, params);
}

// The record has no parameters, just its 3 words. The count is what restore_dc() checks its level
// against.
void MetafileBuilder::save_dc() {
    record(Function::SaveDc, {});
    ++saved_states_;
}

// Accepts both forms of the level and refuses one that no earlier save_dc() matches, so a player
// is not asked for a state that does not exist.
void MetafileBuilder::restore_dc(std::int16_t which) {
    if (which == 0) throw BuildError("restoredc needs a non-zero level");
    // A relative level counts back from the latest save; an absolute one names a saved state.
    const int remaining = which < 0 ? saved_states_ + which : which - 1;
    // With 3 states saved, -1 leaves 2, -3 leaves 0, and 1 also leaves 0. Level 4 would leave 3
    // and -4 would leave -1, so both throw. With nothing saved, any level throws.
    if (remaining < 0 || remaining >= saved_states_) {
        throw BuildError("cannot restore state " + std::to_string(which) + ": " +
                         std::to_string(saved_states_) + " saved");
    }
    const std::uint16_t params[] = {word(which)};
    record(Function::RestoreDc, params);
    // Restoring a state also discards it and those saved after it, so the count drops to the
    // states below it.
    saved_states_ = remaining;
}

void MetafileBuilder::comment(std::string_view text) { escape(kCommentEscape, text); }

// Writes the escape's number, the length of the data in bytes, then the data packed into words.
// Nothing interprets the data here.
void MetafileBuilder::escape(std::uint16_t function, std::string_view data) {
    if (data.size() > std::numeric_limits<std::uint16_t>::max() - 1) {
        throw BuildError("an escape's data is longer than a record can hold");
    }
    // The length is that of the data without padding, so a reader can tell a padding zero from a
    // real one: "abc" gives 3, 0x6261, 0x0063.
    std::vector<std::uint16_t> params{function, static_cast<std::uint16_t>(data.size())};
    for (std::size_t i = 0; i < data.size(); i += 2) {
        const auto low = static_cast<unsigned char>(data[i]);
        const auto high = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
        params.push_back(static_cast<std::uint16_t>(low | (high << 8)));
    }
    record(Function::Escape, params);
}

void MetafileBuilder::set_layout(std::uint16_t layout) {
    const std::uint16_t params[] = {layout, 0};
    record(Function::SetLayout, params);
}

namespace {

// Bytes as the words of a record, the last one padded with a zero.
void push_bytes(std::vector<std::uint16_t>& params, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // The cast to unsigned char matters where char is signed: a byte such as 0xE9 would
        // otherwise turn negative and set the upper half of the word.
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        params.push_back(static_cast<std::uint16_t>(low | (high << 8)));
    }
}

// The limit also keeps the length within the 16-bit count that both text records store.
void check_string(std::string_view bytes) {
    if (bytes.size() > 8192) throw BuildError("a text is longer than 8192 bytes");
}

}  // namespace

// The position follows the string here, so a reader has to skip the padded text to find it. "abc"
// gives 3, two words of text, then y and x: 5 parameters.
void MetafileBuilder::text_out(Point at, std::string_view bytes) {
    check_string(bytes);
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(bytes.size())};
    push_bytes(params, bytes);
    params.insert(params.end(), {word(at.y), word(at.x)});
    record(Function::TextOut, params);
}

// `rect` is used only if `options` asks for an opaque or clipped box. `advances` is either empty
// or holds one step per byte of the text, not per character.
void MetafileBuilder::ext_text_out(Point at, std::uint16_t options, Rect rect,
                                   std::string_view bytes, std::span<const std::int16_t> advances) {
    check_string(bytes);
    if (!advances.empty() && advances.size() != bytes.size()) {
        throw BuildError("a text has " + std::to_string(bytes.size()) + " bytes but " +
                         std::to_string(advances.size()) + " advances");
    }
    std::vector<std::uint16_t> params{word(at.y), word(at.x),
                                      static_cast<std::uint16_t>(bytes.size()), options};
    // A reader decides from these two option bits whether four words of rectangle come before the
    // text. Writing them without a bit set would make it read the rectangle as text.
    if ((options & (forms::metafile::kTextOpaque | forms::metafile::kTextClipped)) != 0) {
        params.insert(params.end(),
                      {word(rect.left), word(rect.top), word(rect.right), word(rect.bottom)});
    }
    push_bytes(params, bytes);
    // There is no flag for the advances: a reader recognises them by the words left over after the
    // padded text.
    for (const auto a : advances) params.push_back(word(a));
    record(Function::ExtTextOut, params);
}

void MetafileBuilder::set_text_align(std::uint16_t mode) {
    const std::uint16_t params[] = {mode};
    record(Function::SetTextAlign, params);
}

void MetafileBuilder::set_text_char_extra(std::int16_t extra) {
    const std::uint16_t params[] = {word(extra)};
    record(Function::SetTextCharExtra, params);
}

// The record has the number of break characters first, then the extra space to share among them.
void MetafileBuilder::set_text_justification(std::int16_t extra, std::uint16_t breaks) {
    const std::uint16_t params[] = {breaks, word(extra)};
    record(Function::SetTextJustification, params);
}

void MetafileBuilder::intersect_clip_rect(Rect box) {
    record(Function::IntersectClipRect, box_params(box));
}

void MetafileBuilder::exclude_clip_rect(Rect box) {
    record(Function::ExcludeClipRect, box_params(box));
}

void MetafileBuilder::offset_clip_rgn(std::int16_t dx, std::int16_t dy) {
    const std::uint16_t params[] = {word(dy), word(dx)};
    record(Function::OffsetClipRgn, params);
}

// Embeds the pixels as a 24-bit DIB and draws them scaled into `dest`. `pixels` holds 0xRRGGBB
// values from the top row down.
void MetafileBuilder::stretch_dib(Rect dest, int width, int height,
                                  std::span<const std::uint32_t> pixels, std::uint32_t raster_op) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        throw BuildError("a bitmap is 1 to 4096 pixels on each side");
    }
    if (pixels.size() != static_cast<std::size_t>(width) * height) {
        throw BuildError("a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                         " needs " + std::to_string(width * height) + " pixels, not " +
                         std::to_string(pixels.size()));
    }
    std::vector<std::uint8_t> dib;
    const auto put = [&](std::uint32_t v, int bytes) { put_le(dib, v, bytes); };
    // Rounds a row up to 4 bytes: a width of 5 takes 15 bytes, and (15 + 3) / 4 * 4 gives 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    put(40, 4);  // BITMAPINFOHEADER: size, width, height (bottom-up), planes, bits
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);  // no compression
    put(static_cast<std::uint32_t>(stride * height), 4);
    dib.resize(dib.size() + 16, 0);  // resolutions, colours used and important
    // Rows go bottom to top, to match the positive height in the header.
    for (int row = height - 1; row >= 0; --row) {
        const std::size_t start = dib.size();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixels[static_cast<std::size_t>(row) * width + x];
            dib.insert(dib.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c >> 16)});
        }
        // Fills the row with zeros up to the stride. `start` is needed because `dib` already holds
        // the header and the earlier rows.
        dib.resize(start + stride, 0);
    }
    // The order is raster operation, colour usage, source height, width, y and x, then destination
    // height, width, y and x. The source starts at 0, 0 and covers the whole bitmap.
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(raster_op & 0xFFFF),
                                      static_cast<std::uint16_t>(raster_op >> 16),
                                      0,  // colours in the bitmap itself
                                      word(static_cast<std::int16_t>(height)),
                                      word(static_cast<std::int16_t>(width)),
                                      0,
                                      0,
                                      word(static_cast<std::int16_t>(dest.bottom - dest.top)),
                                      word(static_cast<std::int16_t>(dest.right - dest.left)),
                                      word(dest.top),
                                      word(dest.left)};
    push_bytes(params, std::string_view(reinterpret_cast<const char*>(dib.data()), dib.size()));
    record(Function::StretchDib, params);
}

// Takes a pattern of any size that check_bitmap() allows, in any of the three pixel kinds, and
// embeds it as a DIB.
std::uint16_t MetafileBuilder::create_dib_pattern_brush(const Bitmap& pattern) {
    const auto dib = dib_of(pattern);
    // The second word tells the reader how to take the colour table: 1 for the 16-bit palette
    // indices that dib_of() writes for Indices, 0 for colours. The two must agree.
    std::vector<std::uint16_t> params{
        static_cast<std::uint16_t>(BrushStyle::DibPattern),
        static_cast<std::uint16_t>(pattern.kind == Bitmap::Kind::Indices ? 1 : 0)};
    push_byte_words(params, dib);
    const std::uint16_t slot = take_slot();
    record(Function::DibCreatePatternBrush, params);
    return slot;
}

// The pattern goes in as a device bitmap: ddb_header() refuses palette indices, and `stride`
// passes from it to ddb_rows().
std::uint16_t MetafileBuilder::create_device_pattern_brush(const Bitmap& pattern) {
    std::size_t stride = 0;
    auto bytes = ddb_header(pattern, stride);
    // The 10 header bytes grow to 32, and the rows start right after them. bitmap() writes the
    // same header and rows without this gap.
    bytes.resize(bytes.size() + 4 + 18, 0);  // the bits' address, then reserved bytes
    const auto rows = ddb_rows(pattern, stride);
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    std::vector<std::uint16_t> params;
    push_byte_words(params, bytes);
    const std::uint16_t slot = take_slot();
    record(Function::CreatePatternBrush, params);
    return slot;
}

// Describes the region as a list of scans, one for each box, in the order given. Boxes are neither
// merged nor sorted.
std::uint16_t MetafileBuilder::create_region(std::span<const Rect> boxes) {
    if (boxes.empty()) throw BuildError("a region needs at least one box");
    if (boxes.size() > 1000) throw BuildError("a region has at most 1000 boxes");
    Rect bounds = boxes.front();
    for (const Rect& b : boxes) {
        // Empty and inverted boxes are refused, so the bounds computed below always enclose a real
        // area.
        if (b.right <= b.left || b.bottom <= b.top) {
            throw BuildError(
                "a region's box has its right beyond its left, its bottom below its top");
        }
        bounds = {std::min(bounds.left, b.left), std::min(bounds.top, b.top),
                  std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)};
    }
    // The size stated inside the record: 11 fixed words and 6 for each box. One box gives 17
    // words, or 34 bytes; the limit of 1000 boxes gives 12022 bytes, which fits the 16-bit field.
    const auto words = static_cast<std::uint16_t>(11 + 6 * boxes.size());
    std::vector<std::uint16_t> params{0,
                                      6,
                                      0,
                                      0,
                                      static_cast<std::uint16_t>(words * 2),
                                      static_cast<std::uint16_t>(boxes.size()),
                                      2,
                                      word(bounds.left),
                                      word(bounds.top),
                                      word(bounds.right),
                                      word(bounds.bottom)};
    // Each scan has its top and bottom before its left and right, unlike the bounds above, and the
    // number of its x values, 2, both opens and closes it.
    for (const Rect& b : boxes) {
        params.insert(params.end(),
                      {2, word(b.top), word(b.bottom), word(b.left), word(b.right), 2});
    }
    const std::uint16_t slot = take_slot();
    record(Function::CreateRegion, params);
    return slot;
}

std::uint16_t MetafileBuilder::create_palette(std::span<const Colour> entries) {
    if (entries.empty() || entries.size() > 256) throw BuildError("a palette has 1 to 256 entries");
    // The LOGPALETTE version and the number of entries. Each entry adds two words, so 16 colours
    // make 34 parameters.
    std::vector<std::uint16_t> params{0x0300, static_cast<std::uint16_t>(entries.size())};
    for (const Colour& c : entries) push_colour(params, c);
    const std::uint16_t slot = take_slot();
    record(Function::CreatePalette, params);
    return slot;
}

// Arc, chord and pie records share this layout, so the caller picks the function. The arguments go
// in reverse: end point, start point, then the box from bottom to left.
void MetafileBuilder::arc(Function function, Rect box, Point start, Point end) {
    std::vector<std::uint16_t> params{word(end.y), word(end.x), word(start.y), word(start.x)};
    const auto corners = box_params(box);
    params.insert(params.end(), corners.begin(), corners.end());
    record(function, params);
}

void MetafileBuilder::move_to(Point at) {
    const std::uint16_t params[] = {word(at.y), word(at.x)};
    record(Function::MoveTo, params);
}

void MetafileBuilder::line_to(Point at) {
    const std::uint16_t params[] = {word(at.y), word(at.x)};
    record(Function::LineTo, params);
}

// The colour comes before the position, and y before x: the reverse of the arguments here.
void MetafileBuilder::set_pixel(Point at, Colour colour) {
    std::vector<std::uint16_t> params;
    push_colour(params, colour);
    params.insert(params.end(), {word(at.y), word(at.x)});
    record(Function::SetPixel, params);
}

void MetafileBuilder::flood_fill(Point at, Colour colour) {
    std::vector<std::uint16_t> params;
    push_colour(params, colour);
    params.insert(params.end(), {word(at.y), word(at.x)});
    record(Function::FloodFill, params);
}

// With `surface` true the fill spreads as long as it finds `colour`; with false it spreads until
// it meets `colour` as a border.
void MetafileBuilder::ext_flood_fill(bool surface, Point at, Colour colour) {
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(surface ? 1 : 0)};
    push_colour(params, colour);
    params.insert(params.end(), {word(at.y), word(at.x)});
    record(Function::ExtFloodFill, params);
}

// For records whose single parameter is an object's number. `action` is used in the message if the
// slot is free.
void MetafileBuilder::slot_record(Function function, std::uint16_t slot, std::string_view action) {
    require_object(slot, action);
    const std::uint16_t params[] = {slot};
    record(function, params);
}

// Both objects must be alive at this point in the file, since a player looks them up when it
// reaches the record. The region's number comes first.
void MetafileBuilder::fill_region(std::uint16_t region, std::uint16_t brush) {
    require_object(region, "fill");
    require_object(brush, "fill with");
    const std::uint16_t params[] = {region, brush};
    record(Function::FillRegion, params);
}

void MetafileBuilder::paint_region(std::uint16_t region) {
    slot_record(Function::PaintRegion, region, "paint");
}

// The frame's height is written before its width, although the arguments come the other way round.
void MetafileBuilder::frame_region(std::uint16_t region, std::uint16_t brush, std::int16_t width,
                                   std::int16_t height) {
    require_object(region, "frame");
    require_object(brush, "frame with");
    const std::uint16_t params[] = {region, brush, word(height), word(width)};
    record(Function::FrameRegion, params);
}

void MetafileBuilder::invert_region(std::uint16_t region) {
    slot_record(Function::InvertRegion, region, "invert");
}

void MetafileBuilder::select_clip_region(std::uint16_t region) {
    slot_record(Function::SelectClipRegion, region, "clip to");
}

// Palettes have a select record of their own, apart from the one select_object() writes.
void MetafileBuilder::select_palette(std::uint16_t palette) {
    slot_record(Function::SelectPalette, palette, "select");
}

void MetafileBuilder::realize_palette() { record(Function::RealizePalette, {}); }

// The record names no palette: it changes the one selected at that point, from entry `start` on.
// `animate` changes the function number alone; the parameters are the same.
void MetafileBuilder::set_palette_entries(std::uint16_t start, std::span<const Colour> entries,
                                          bool animate) {
    if (entries.size() > 256) throw BuildError("a palette has at most 256 entries");
    std::vector<std::uint16_t> params{start, static_cast<std::uint16_t>(entries.size())};
    for (const Colour& c : entries) push_colour(params, c);
    record(animate ? Function::AnimatePalette : Function::SetPalEntries, params);
}

// Like the call above, this acts on the palette selected at that point, so there is no slot to
// check.
void MetafileBuilder::resize_palette(std::uint16_t count) {
    const std::uint16_t params[] = {count};
    record(Function::ResizePalette, params);
}

void MetafileBuilder::set_viewport_org(std::int16_t x, std::int16_t y) {
    const std::uint16_t params[] = {word(y), word(x)};
    record(Function::SetViewportOrg, params);
}

// Follows the rules of set_window_ext(): height first, negative values allowed, zero refused.
void MetafileBuilder::set_viewport_ext(std::int16_t width, std::int16_t height) {
    if (width == 0 || height == 0) throw BuildError("a viewport extent cannot be zero");
    const std::uint16_t params[] = {word(height), word(width)};
    record(Function::SetViewportExt, params);
}

void MetafileBuilder::offset_window_org(std::int16_t dx, std::int16_t dy) {
    const std::uint16_t params[] = {word(dy), word(dx)};
    record(Function::OffsetWindowOrg, params);
}

void MetafileBuilder::offset_viewport_org(std::int16_t dx, std::int16_t dy) {
    const std::uint16_t params[] = {word(dy), word(dx)};
    record(Function::OffsetViewportOrg, params);
}

// The four numbers go out in reverse, each denominator before its numerator: 1/2 across and 3/4
// down become 4, 3, 2, 1.
void MetafileBuilder::scale_window_ext(std::int16_t x_num, std::int16_t x_denom, std::int16_t y_num,
                                       std::int16_t y_denom) {
    if (x_denom == 0 || y_denom == 0) throw BuildError("a scale cannot divide by zero");
    const std::uint16_t params[] = {word(y_denom), word(y_num), word(x_denom), word(x_num)};
    record(Function::ScaleWindowExt, params);
}

void MetafileBuilder::scale_viewport_ext(std::int16_t x_num, std::int16_t x_denom,
                                         std::int16_t y_num, std::int16_t y_denom) {
    if (x_denom == 0 || y_denom == 0) throw BuildError("a scale cannot divide by zero");
    const std::uint16_t params[] = {word(y_denom), word(y_num), word(x_denom), word(x_num)};
    record(Function::ScaleViewportExt, params);
}

// Writes one of six bitmap records, chosen by `kind`. Each case fills in the function, the
// parameters and the bitmap's bytes, which are then joined and recorded in one place at the end.
void MetafileBuilder::bitmap(BitmapRecordKind kind, Rect dest, const Bitmap& b,
                             std::uint32_t raster_op) {
    check_bitmap(b);
    const auto w = static_cast<std::int16_t>(dest.right - dest.left);
    const auto h = static_cast<std::int16_t>(dest.bottom - dest.top);
    // These three records have one width and height, shared by source and destination, so they
    // cannot scale; a box of another size is refused here.
    const bool one_size = kind == BitmapRecordKind::DibBitBlt ||
                          kind == BitmapRecordKind::SetDibToDev || kind == BitmapRecordKind::BitBlt;
    if (one_size && (w != b.width || h != b.height)) {
        throw BuildError("this record draws the bitmap at its own size: the box must be " +
                         std::to_string(b.width) + " x " + std::to_string(b.height));
    }
    const std::uint16_t rop_low = static_cast<std::uint16_t>(raster_op & 0xFFFF);
    const std::uint16_t rop_high = static_cast<std::uint16_t>(raster_op >> 16);
    const auto bw = static_cast<std::uint16_t>(b.width);
    const auto bh = static_cast<std::uint16_t>(b.height);
    const std::uint16_t usage = b.kind == Bitmap::Kind::Indices ? 1 : 0;
    std::vector<std::uint16_t> params;
    std::vector<std::uint8_t> bits;
    // The first case relies on this starting value; the others set their own function.
    Function function = Function::StretchDib;
    switch (kind) {
        case BitmapRecordKind::StretchDib:
            params = {rop_low, rop_high,       usage,          bh, bw, 0, 0, word(h),
                      word(w), word(dest.top), word(dest.left)};
            bits = dib_of(b);
            break;
        case BitmapRecordKind::DibStretchBlt:
            // This record has no word for the colour usage, so a reader would take a table of
            // palette indices for colours. The next case refuses them for the same reason.
            if (usage != 0) throw BuildError("META_DIBSTRETCHBLT's bitmap holds colours");
            function = Function::DibStretchBlt;
            params = {rop_low,        rop_high,       bh, bw, 0, 0, word(h), word(w),
                      word(dest.top), word(dest.left)};
            bits = dib_of(b);
            break;
        case BitmapRecordKind::DibBitBlt:
            if (usage != 0) throw BuildError("META_DIBBITBLT's bitmap holds colours");
            function = Function::DibBitBlt;
            params = {rop_low, rop_high, 0, 0, bh, bw, word(dest.top), word(dest.left)};
            bits = dib_of(b);
            break;
        case BitmapRecordKind::SetDibToDev:
            function = Function::SetDibToDev;
            // The usage comes first and there is no raster operation, so `raster_op` has no effect
            // here. The second word is the number of rows supplied, all of them, and the zero
            // after it is the first row.
            params = {usage, bh, 0, 0, 0, bh, bw, word(dest.top), word(dest.left)};
            bits = dib_of(b);
            break;
        case BitmapRecordKind::StretchBlt:
        case BitmapRecordKind::BitBlt: {
            // Both kinds store a device bitmap, not a DIB, with the rows straight after the
            // 10-byte header. ddb_header() throws for palette indices, so these cases need no
            // check of their own.
            std::size_t stride = 0;
            bits = ddb_header(b, stride);
            const auto rows = ddb_rows(b, stride);
            bits.insert(bits.end(), rows.begin(), rows.end());
            if (kind == BitmapRecordKind::StretchBlt) {
                function = Function::StretchBlt;
                params = {rop_low,        rop_high,       bh, bw, 0, 0, word(h), word(w),
                          word(dest.top), word(dest.left)};
            } else {
                function = Function::BitBlt;
                params = {rop_low, rop_high, 0, 0, bh, bw, word(dest.top), word(dest.left)};
            }
            break;
        }
    }
    // The bitmap follows the fixed parameters directly. Its headers, tables and rows all have even
    // lengths, so no padding byte is added.
    push_byte_words(params, bits);
    record(function, params);
}

// Fills the box with the current brush, combined as the raster operation says. The box is written
// as height, width, top and left, not as the corners that box_params() gives.
void MetafileBuilder::pat_blt(Rect box, std::uint32_t raster_op) {
    const std::uint16_t params[] = {static_cast<std::uint16_t>(raster_op & 0xFFFF),
                                    static_cast<std::uint16_t>(raster_op >> 16),
                                    word(static_cast<std::int16_t>(box.bottom - box.top)),
                                    word(static_cast<std::int16_t>(box.right - box.left)),
                                    word(box.top),
                                    word(box.left)};
    record(Function::PatBlt, params);
}

// Assembles the file from what has been recorded so far. It changes nothing in the builder, so it
// may be called again after more records are added.
std::vector<std::uint8_t> MetafileBuilder::finish() const {
    constexpr std::uint16_t kHeaderWords = 9;
    constexpr std::uint16_t kEofWords = 3;
    // In words, without the placeable header, which is not part of the metafile proper. With no
    // records this is 9 + 3 = 12.
    const std::size_t total_words = kHeaderWords + records_.size() + kEofWords;
    if (total_words > std::numeric_limits<std::uint32_t>::max()) throw BuildError("file too large");

    std::vector<std::uint8_t> out;
    // 22 bytes is the placeable header: ten words and the checksum. Without that header the
    // reserve is merely a little too large.
    out.reserve(22 + 2 * total_words);
    if (placeable_) {
        // Placeable header; its checksum covers the ten words before it.
        const std::uint16_t placeable[10] = {
            0xCDD7,
            0x9AC6,  // key 0x9AC6CDD7
            0,       // no metafile handle on disk
            0,
            0,  // left, top
            word(width_),
            word(height_),
            units_per_inch_,
            0,
            0,  // reserved
        };
        std::uint16_t checksum = 0;
        for (const std::uint16_t w : placeable) {
            put16(out, w);
            // The checksum is the exclusive or of the ten words, gathered while they are written.
            checksum ^= w;
        }
        put16(out, checksum);
    }

    put16(out, 1);  // an in-memory metafile
    put16(out, kHeaderWords);
    put16(out, 0x0300);
    put32(out, static_cast<std::uint32_t>(total_words));
    // The number of object entries a player must allocate. As the table grows only when no entry
    // is free and never shrinks, this is the most objects alive at once, not the number created.
    put16(out, static_cast<std::uint16_t>(slots_.size()));
    put32(out, largest_record_);
    put16(out, 0);  // no parameters

    for (const std::uint16_t w : records_) put16(out, w);
    // The end record, a size of 3 words and the function, is written directly because record()
    // would change the builder. The total above already counts it.
    put32(out, kEofWords);
    put16(out, static_cast<std::uint16_t>(Function::Eof));
    return out;
}

}  // namespace wmfgen
