// Builds a placeable Windows metafile record by record, keeping the object table the way a
// player does, so that callers learn the slot each new pen, brush or font will occupy.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "forms/metafile/metafile.h"

namespace wmfgen {

// A misuse of the builder: a record the format cannot hold, or an object that does not exist.
class BuildError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

struct Rect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // 1: the entry `red | green << 8` of the selected palette, not a colour of its own.
    std::uint8_t flags = 0;
};

// The entry `index` of the selected logical palette, as a colour record names it.
inline Colour palette_entry(std::uint16_t index) {
    return {static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8), 0, 1};
}

// A bitmap as a description gives it, rows from the top: colours (0xRRGGBB), bits (0 or 1, a
// monochrome bitmap: 0 black, 1 white) or indices into the selected palette.
struct Bitmap {
    enum class Kind { Colours, Bits, Indices };
    Kind kind = Kind::Colours;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The records that draw a bitmap. The DIB ones carry a device-independent bitmap; META_STRETCHBLT
// and META_BITBLT an old device bitmap (colours at 24 bits, bits at one).
enum class BitmapRecordKind {
    StretchDib,
    DibStretchBlt,
    DibBitBlt,
    SetDibToDev,
    StretchBlt,
    BitBlt
};

// The format's own enumerations, with the values it stores.
using forms::metafile::BkMode;
using forms::metafile::BrushStyle;
using forms::metafile::MapMode;
using forms::metafile::PenStyle;
using forms::metafile::PolyFillMode;
using forms::metafile::Rop2;
using forms::metafile::StretchMode;
using Hatch = forms::metafile::HatchStyle;

struct Font {
    std::string face;  // at most 31 characters, stored as 8-bit text
    std::int16_t height = 0;
    std::int16_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::uint8_t charset = 0;
    std::int16_t width = 0;       // average character width; 0: the face's own
    std::int16_t escapement = 0;  // tenths of a degree, anticlockwise (orientation the same)
};

class MetafileBuilder {
  public:
    MetafileBuilder(std::int16_t width, std::int16_t height, std::uint16_t units_per_inch);
    // A file without a placeable header: its size is what its records say.
    static MetafileBuilder plain();

    // Each creation takes the lowest free slot of the object table and returns it.
    std::uint16_t create_pen(PenStyle style, std::int16_t width, Colour colour);
    std::uint16_t create_brush(BrushStyle style, Colour colour, Hatch hatch = Hatch::Horizontal);
    std::uint16_t create_font(const Font& font);
    // META_DIBCREATEPATTERNBRUSH of style BS_PATTERN: an 8 x 8 one-bit pattern, a byte a row
    // from the top, drawn with the bits 0 in the text colour and 1 in the background colour.
    std::uint16_t create_mono_pattern_brush(std::span<const std::uint8_t, 8> rows);
    // META_DIBCREATEPATTERNBRUSH of style BS_DIBPATTERN: a colour bitmap, or one of palette
    // indices (DIB_PAL_COLORS), tiled.
    std::uint16_t create_dib_pattern_brush(const Bitmap& pattern);
    // META_CREATEPATTERNBRUSH: a device bitmap tiled (bits in the text and background colours).
    std::uint16_t create_device_pattern_brush(const Bitmap& pattern);
    // META_CREATEREGION: the union of the boxes, each a scan of its own.
    std::uint16_t create_region(std::span<const Rect> boxes);
    // META_CREATEPALETTE.
    std::uint16_t create_palette(std::span<const Colour> entries);
    void select_object(std::uint16_t slot);
    void delete_object(std::uint16_t slot);  // frees the slot for the next creation
    bool slot_in_use(std::uint16_t slot) const;

    void polygon(std::span<const Point> points);
    void polyline(std::span<const Point> points);
    void polypolygon(std::span<const std::vector<Point>> polygons);
    void ellipse(Rect box);
    void rectangle(Rect box);
    void round_rect(Rect box, std::int16_t corner_width, std::int16_t corner_height);
    // The part of the ellipse in `box` counter-clockwise from the radial through `start` to the
    // one through `end`: META_ARC, META_PIE, META_CHORD.
    void arc(forms::metafile::Function function, Rect box, Point start, Point end);
    void move_to(Point at);
    void line_to(Point at);
    void set_pixel(Point at, Colour colour);
    // META_FLOODFILL (to the border colour), or META_EXTFLOODFILL to a border or across a
    // surface of the colour.
    void flood_fill(Point at, Colour colour);
    void ext_flood_fill(bool surface, Point at, Colour colour);

    // Regions and palettes by their slots.
    void fill_region(std::uint16_t region, std::uint16_t brush);
    void paint_region(std::uint16_t region);
    void frame_region(std::uint16_t region, std::uint16_t brush, std::int16_t width,
                      std::int16_t height);
    void invert_region(std::uint16_t region);
    void select_clip_region(std::uint16_t region);
    void select_palette(std::uint16_t palette);
    void realize_palette();
    // META_SETPALENTRIES, or META_ANIMATEPALETTE when `animate`.
    void set_palette_entries(std::uint16_t start, std::span<const Colour> entries, bool animate);
    void resize_palette(std::uint16_t count);

    void set_map_mode(MapMode mode);
    void set_window_org(std::int16_t x, std::int16_t y);
    void set_window_ext(std::int16_t width, std::int16_t height);
    void set_viewport_org(std::int16_t x, std::int16_t y);
    void set_viewport_ext(std::int16_t width, std::int16_t height);
    void offset_window_org(std::int16_t dx, std::int16_t dy);
    void offset_viewport_org(std::int16_t dx, std::int16_t dy);
    // The extent becomes extent * num / denom on each axis.
    void scale_window_ext(std::int16_t x_num, std::int16_t x_denom, std::int16_t y_num,
                          std::int16_t y_denom);
    void scale_viewport_ext(std::int16_t x_num, std::int16_t x_denom, std::int16_t y_num,
                            std::int16_t y_denom);
    void set_poly_fill_mode(PolyFillMode mode);
    void set_stretch_blt_mode(StretchMode mode);
    // Records that change nothing drawn, as writers emit them.
    void set_mapper_flags(std::uint32_t flags);
    void set_rel_abs(std::uint16_t mode);
    void set_bk_mode(BkMode mode);
    void set_bk_colour(Colour colour);
    void set_text_colour(Colour colour);
    void set_rop2(Rop2 op);
    void save_dc();
    // Negative: that many levels back from the latest save; positive: that saved state.
    void restore_dc(std::int16_t which);
    void comment(std::string_view text);  // META_ESCAPE carrying MFCOMMENT
    // META_ESCAPE of any escape function, carrying the bytes.
    void escape(std::uint16_t function, std::string_view data);
    void set_layout(std::uint16_t layout);  // META_SETLAYOUT

    // Text: the string's bytes as they are (in the selected font's character set).
    void text_out(Point at, std::string_view bytes);
    // ETO_OPAQUE and ETO_CLIPPED take the rectangle; advances, when given, one a byte.
    void ext_text_out(Point at, std::uint16_t options, Rect rect, std::string_view bytes,
                      std::span<const std::int16_t> advances);
    void set_text_align(std::uint16_t mode);  // TA_ flags
    void set_text_char_extra(std::int16_t extra);
    void set_text_justification(std::int16_t extra, std::uint16_t breaks);

    // Clipping.
    void intersect_clip_rect(Rect box);
    void exclude_clip_rect(Rect box);
    void offset_clip_rgn(std::int16_t dx, std::int16_t dy);

    // META_STRETCHDIB: pixels (0xRRGGBB, rows from the top) as a 24-bit bitmap of
    // width x height, stretched onto `dest` under the raster operation.
    void stretch_dib(Rect dest, int width, int height, std::span<const std::uint32_t> pixels,
                     std::uint32_t raster_op = 0x00CC0020);
    // The whole bitmap onto `dest` by one of the bitmap records. The records without a source
    // size (META_BITBLT, META_DIBBITBLT, META_SETDIBTODEV) need `dest` the bitmap's size.
    void bitmap(BitmapRecordKind kind, Rect dest, const Bitmap& bitmap,
                std::uint32_t raster_op = 0x00CC0020);
    // META_PATBLT: the selected brush over the box under the raster operation.
    void pat_blt(Rect box, std::uint32_t raster_op);

    // The whole file: placeable header, metafile header, the records and META_EOF.
    std::vector<std::uint8_t> finish() const;

  private:
    void record(forms::metafile::Function function, std::span<const std::uint16_t> params);
    void points_record(forms::metafile::Function function, std::span<const Point> points);
    std::uint16_t take_slot();
    void require_object(std::uint16_t slot, std::string_view action) const;
    void slot_record(forms::metafile::Function function, std::uint16_t slot,
                     std::string_view action);

    bool placeable_ = true;
    std::int16_t width_;
    std::int16_t height_;
    std::uint16_t units_per_inch_;
    std::vector<std::uint16_t> records_;  // the records as 16-bit words
    std::uint32_t largest_record_ = 3;    // META_EOF is three words
    std::vector<bool> slots_;             // true where an object lives
    int saved_states_ = 0;
};

}  // namespace wmfgen
