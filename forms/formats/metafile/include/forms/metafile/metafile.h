// Windows Metafile (WMF) pictures decoded into typed records, with no drawing.
// `read` turns the bytes of a file into a `Metafile`; the player (player.h) draws one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "forms/bytes/reader.h"

namespace forms::metafile {

// A file that cannot be read: `offset()` is the byte offset in the input where the fault
// lies, `what()` reads "<what was wrong>, at byte N".
using Error = forms::bytes::Error;

// A fault that did not stop the reading or the playing, at the byte offset where it lies.
struct Problem {
    std::size_t offset = 0;
    std::string message;
    friend bool operator==(const Problem&, const Problem&) = default;
};

// Record function numbers of the format. A record's function may hold any 16-bit value;
// the ones named here are those the format defines.
enum class Function : std::uint16_t {
    Eof = 0x0000,
    RealizePalette = 0x0035,
    SetPalEntries = 0x0037,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    ResizePalette = 0x0139,
    DibCreatePatternBrush = 0x0142,
    SetLayout = 0x0149,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetTextJustification = 0x020A,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SetMapperFlags = 0x0231,
    SelectPalette = 0x0234,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    FloodFill = 0x0419,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    AnimatePalette = 0x0436,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    ExtFloodFill = 0x0548,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    Escape = 0x0626,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
    SaveDc = 0x001E,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DeleteObject = 0x01F0,
    CreatePalette = 0x00F7,
    CreatePatternBrush = 0x01F9,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    CreateBitmapIndirect = 0x02FD,
    CreateBitmap = 0x06FE,
};

// "META_POLYGON" and so on; "function 0x1234" for numbers the format does not define.
std::string record_name(Function function);

// Whether playing a record of this function puts an object into the object table, so that
// a player skipping it must still take a slot to keep later indices right.
bool creates_object(Function function);

enum class PenStyle : std::uint16_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5,
    InsideFrame = 6,
    UserStyle = 7,
    Alternate = 8,
};
enum class PenCap : std::uint16_t { Round = 0x0000, Square = 0x0100, Flat = 0x0200 };
enum class PenJoin : std::uint16_t { Round = 0x0000, Bevel = 0x1000, Miter = 0x2000 };
enum class BrushStyle : std::uint16_t {
    Solid = 0,
    Null = 1,  // also called hollow
    Hatched = 2,
    Pattern = 3,
    Indexed = 4,
    DibPattern = 5,
    DibPatternPt = 6,
    Pattern8x8 = 7,
    DibPattern8x8 = 8,
    MonoPattern = 9,
};
enum class HatchStyle : std::uint16_t {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,   // "\": downward from left to right
    BackwardDiagonal = 3,  // "/": upward from left to right
    Cross = 4,
    DiagonalCross = 5,
};
enum class MapMode : std::uint16_t {
    Text = 1,
    LoMetric = 2,
    HiMetric = 3,
    LoEnglish = 4,
    HiEnglish = 5,
    Twips = 6,
    Isotropic = 7,
    Anisotropic = 8,
};
enum class BkMode : std::uint16_t { Transparent = 1, Opaque = 2 };
enum class PolyFillMode : std::uint16_t { Alternate = 1, Winding = 2 };
// How a reduced bitmap combines the pixels it drops: by AND (black wins), by OR (white wins),
// by keeping one, or by averaging them.
enum class StretchMode : std::uint16_t {
    BlackOnWhite = 1,
    WhiteOnBlack = 2,
    ColorOnColor = 3,
    Halftone = 4,
};
enum class Rop2 : std::uint16_t {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3,
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10,
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16,
};

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int16_t width = 0;
    std::int16_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A COLORREF as stored in the file: red, green, blue bytes and a flags byte.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

struct LogPen {
    std::uint16_t style_bits = 0;  // style in the low 4 bits, cap and join flags above
    std::int16_t width = 0;        // logical units; 0 means one device pixel
    Colour colour;
    PenStyle style() const { return PenStyle(style_bits & 0x000F); }
    PenCap cap() const { return PenCap(style_bits & 0x0F00); }
    PenJoin join() const { return PenJoin(style_bits & 0xF000); }
    friend bool operator==(const LogPen&, const LogPen&) = default;
};

struct LogBrush {
    std::uint16_t style = 0;  // a BrushStyle value
    Colour colour;
    std::uint16_t hatch = 0;  // a HatchStyle value when the style is hatched
    friend bool operator==(const LogBrush&, const LogBrush&) = default;
};

struct LogFont {
    std::int16_t height = 0;
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t orientation = 0;
    std::int16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint8_t char_set = 0;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0;
    std::string face_name;  // up to 32 bytes, ending at the first NUL
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// One struct per record kind the player understands; the field order is the logical one
// (left before right, x before y), not the reversed order in which the file stores them.
struct Polygon {
    std::vector<Point> points;
    friend bool operator==(const Polygon&, const Polygon&) = default;
};
struct Polyline {
    std::vector<Point> points;
    friend bool operator==(const Polyline&, const Polyline&) = default;
};
struct PolyPolygon {
    std::vector<std::vector<Point>> polygons;
    friend bool operator==(const PolyPolygon&, const PolyPolygon&) = default;
};
struct Ellipse {
    Rect box;
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};
struct Rectangle {
    Rect box;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};
struct RoundRect {
    Rect box;
    Size corner;  // width and height of the ellipse that rounds the corners
    friend bool operator==(const RoundRect&, const RoundRect&) = default;
};
// Arc, pie and chord: part of the ellipse in `box`, counter-clockwise from the radial
// through `start` to the radial through `end`.
struct Arc {
    Rect box;
    Point start;
    Point end;
    friend bool operator==(const Arc&, const Arc&) = default;
};
struct Pie {
    Rect box;
    Point start;
    Point end;
    friend bool operator==(const Pie&, const Pie&) = default;
};
struct Chord {
    Rect box;
    Point start;
    Point end;
    friend bool operator==(const Chord&, const Chord&) = default;
};
struct CreatePen {
    LogPen pen;
    friend bool operator==(const CreatePen&, const CreatePen&) = default;
};
struct CreateBrush {
    LogBrush brush;
    friend bool operator==(const CreateBrush&, const CreateBrush&) = default;
};
struct CreateFont {
    LogFont font;
    friend bool operator==(const CreateFont&, const CreateFont&) = default;
};
struct SelectObject {
    std::uint16_t index = 0;
    friend bool operator==(const SelectObject&, const SelectObject&) = default;
};
struct DeleteObject {
    std::uint16_t index = 0;
    friend bool operator==(const DeleteObject&, const DeleteObject&) = default;
};
struct SetMapMode {
    std::uint16_t mode = 0;  // a MapMode value
    friend bool operator==(const SetMapMode&, const SetMapMode&) = default;
};
struct SetWindowOrg {
    Point origin;
    friend bool operator==(const SetWindowOrg&, const SetWindowOrg&) = default;
};
struct SetWindowExt {
    Size extent;
    friend bool operator==(const SetWindowExt&, const SetWindowExt&) = default;
};
struct SetViewportOrg {
    Point origin;
    friend bool operator==(const SetViewportOrg&, const SetViewportOrg&) = default;
};
struct SetViewportExt {
    Size extent;
    friend bool operator==(const SetViewportExt&, const SetViewportExt&) = default;
};
struct OffsetWindowOrg {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    friend bool operator==(const OffsetWindowOrg&, const OffsetWindowOrg&) = default;
};
// The window extent becomes extent * num / denom on each axis.
struct ScaleWindowExt {
    std::int16_t x_num = 0;
    std::int16_t x_denom = 0;
    std::int16_t y_num = 0;
    std::int16_t y_denom = 0;
    friend bool operator==(const ScaleWindowExt&, const ScaleWindowExt&) = default;
};
// The viewport extent becomes extent * num / denom on each axis.
struct ScaleViewportExt {
    std::int16_t x_num = 0;
    std::int16_t x_denom = 0;
    std::int16_t y_num = 0;
    std::int16_t y_denom = 0;
    friend bool operator==(const ScaleViewportExt&, const ScaleViewportExt&) = default;
};
struct OffsetViewportOrg {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    friend bool operator==(const OffsetViewportOrg&, const OffsetViewportOrg&) = default;
};
struct SetPolyFillMode {
    std::uint16_t mode = 0;  // a PolyFillMode value
    friend bool operator==(const SetPolyFillMode&, const SetPolyFillMode&) = default;
};
struct SetStretchBltMode {
    std::uint16_t mode = 0;  // a StretchMode value
    friend bool operator==(const SetStretchBltMode&, const SetStretchBltMode&) = default;
};
struct SetBkMode {
    std::uint16_t mode = 0;  // a BkMode value
    friend bool operator==(const SetBkMode&, const SetBkMode&) = default;
};
struct SetBkColor {
    Colour colour;
    friend bool operator==(const SetBkColor&, const SetBkColor&) = default;
};
struct SetTextColor {
    Colour colour;
    friend bool operator==(const SetTextColor&, const SetTextColor&) = default;
};
struct SetRop2 {
    std::uint16_t mode = 0;  // a Rop2 value
    friend bool operator==(const SetRop2&, const SetRop2&) = default;
};
struct SaveDc {
    friend bool operator==(const SaveDc&, const SaveDc&) = default;
};
// Positive: the n-th saved state (1 is the first one saved); negative: relative to the top.
struct RestoreDc {
    std::int16_t saved = 0;
    friend bool operator==(const RestoreDc&, const RestoreDc&) = default;
};
// An escape that may carry drawing for a device (PostScript, a printer's own data, ...); those
// that cannot change a picture are read as NoEffect (`escape_has_no_effect`).
struct Escape {
    std::uint16_t function = 0;
    std::vector<std::uint8_t> data;
    friend bool operator==(const Escape&, const Escape&) = default;
};
// "POSTSCRIPT_DATA" and so on; "escape 0x1234" for numbers the format does not define.
std::string escape_name(std::uint16_t function);
// META_SETLAYOUT: LAYOUT_RTL mirrors what follows left to right across the picture;
// LAYOUT_BITMAPORIENTATIONPRESERVED keeps bitmaps the right way round in their mirrored places.
inline constexpr std::uint16_t kLayoutRtl = 0x0001;
inline constexpr std::uint16_t kLayoutBitmapOrientationPreserved = 0x0008;
struct SetLayout {
    std::uint16_t layout = 0;
    friend bool operator==(const SetLayout&, const SetLayout&) = default;
};
struct MoveTo {
    Point point;
    friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct LineTo {
    Point point;
    friend bool operator==(const LineTo&, const LineTo&) = default;
};
struct SetPixel {
    Point point;
    Colour colour;
    friend bool operator==(const SetPixel&, const SetPixel&) = default;
};
// META_FLOODFILL and META_EXTFLOODFILL: the area around `start` filled with the brush, out to
// where the colour `colour` begins (Border, FLOODFILLBORDER, and always META_FLOODFILL), or as
// far as the colour there is `colour` (Surface, FLOODFILLSURFACE).
struct FloodFill {
    enum class Kind { Border, Surface };
    Kind kind = Kind::Border;
    Point start;
    Colour colour;
    friend bool operator==(const FloodFill&, const FloodFill&) = default;
};
// Clipping: the clip narrowed to a box, or to outside it, in the logical units of the time.
struct IntersectClipRect {
    Rect box;
    friend bool operator==(const IntersectClipRect&, const IntersectClipRect&) = default;
};
struct ExcludeClipRect {
    Rect box;
    friend bool operator==(const ExcludeClipRect&, const ExcludeClipRect&) = default;
};
struct OffsetClipRgn {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    friend bool operator==(const OffsetClipRgn&, const OffsetClipRgn&) = default;
};
// The clip becomes a copy of the region in the object table at `index`.
struct SelectClipRegion {
    std::uint16_t index = 0;
    friend bool operator==(const SelectClipRegion&, const SelectClipRegion&) = default;
};
// A region: the union of its rectangles (each scan's spans between its top and bottom).
struct CreateRegion {
    Rect bounds;
    std::vector<Rect> rects;
    friend bool operator==(const CreateRegion&, const CreateRegion&) = default;
};
// The records that draw a region object: META_FILLREGION (with a brush object), META_PAINTREGION
// (with the selected brush), META_FRAMEREGION (a band `width` by `height` logical units inside
// its edges, with a brush object) and META_INVERTREGION.
struct DrawRegion {
    enum class Kind { Fill, Paint, Frame, Invert };
    Kind kind = Kind::Paint;
    std::uint16_t region = 0;  // object indices
    std::uint16_t brush = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    friend bool operator==(const DrawRegion&, const DrawRegion&) = default;
};
// Text: the string's bytes in the selected font's character set, drawn at `origin` as the
// text alignment says.
struct TextOut {
    Point origin;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const TextOut&, const TextOut&) = default;
};
// ExtTextOut options.
inline constexpr std::uint16_t kTextOpaque = 0x0002;   // ETO_OPAQUE: fill the rectangle first
inline constexpr std::uint16_t kTextClipped = 0x0004;  // ETO_CLIPPED: draw inside it only
struct ExtTextOut {
    Point origin;
    std::uint16_t options = 0;
    std::optional<Rect> rect;  // present with ETO_OPAQUE or ETO_CLIPPED
    std::vector<std::uint8_t> bytes;
    // The distance from each byte's character to the next, in logical units; empty when the
    // record has none, shorter than the string when it has fewer. A double-byte character's two
    // entries add up to its advance.
    std::vector<std::int16_t> advances;
    friend bool operator==(const ExtTextOut&, const ExtTextOut&) = default;
};
// Text alignment flags (TA_): where the reference point lies on the text.
inline constexpr std::uint16_t kAlignUpdateCp = 0x0001;
inline constexpr std::uint16_t kAlignHorizontal = 0x0006;  // mask: 0 left, 2 right, 6 centre
inline constexpr std::uint16_t kAlignRight = 0x0002;
inline constexpr std::uint16_t kAlignCentre = 0x0006;
inline constexpr std::uint16_t kAlignVertical = 0x0018;  // mask: 0 top, 8 bottom, 24 baseline
inline constexpr std::uint16_t kAlignBottom = 0x0008;
inline constexpr std::uint16_t kAlignBaseline = 0x0018;
struct SetTextAlign {
    std::uint16_t mode = 0;
    friend bool operator==(const SetTextAlign&, const SetTextAlign&) = default;
};
// Extra logical units after every character.
struct SetTextCharExtra {
    std::int16_t extra = 0;
    friend bool operator==(const SetTextCharExtra&, const SetTextCharExtra&) = default;
};
// `break_extra` logical units shared among the `break_count` breaks (spaces) of each line.
struct SetTextJustification {
    std::int16_t break_extra = 0;
    std::uint16_t break_count = 0;
    friend bool operator==(const SetTextJustification&, const SetTextJustification&) = default;
};
// A device-independent bitmap decoded to pixels: rows from the top, each pixel 0xAARRGGBB
// (opaque). Palettes, bit fields and run-length encodings are resolved by the reader.
struct Dib {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // The colour table held palette indices (DIB_PAL_COLORS): each pixel is read as the grey
    // of its index (below 256), which the player resolves through the selected palette.
    bool palette_indices = false;
    // Stored from the bottom row up, whose source rectangles count rows from the bottom.
    bool bottom_up = true;
    friend bool operator==(const Dib&, const Dib&) = default;
};
// The bitmap records: the source rectangle of the bitmap stretched onto the destination
// rectangle (logical units) under a ternary raster operation. No bitmap: the operation alone
// (PATCOPY, BLACKNESS, ...) on the destination, as META_PATBLT always is.
struct BitmapRecord {
    std::uint32_t raster_op = 0;
    Point source;  // in the bitmap's pixels, from its first stored row
    Size source_size;
    Point dest;
    Size dest_size;
    std::optional<Dib> bitmap;
    // A one-bit device bitmap (META_BITBLT, META_STRETCHBLT): black where its bits are 0, white
    // where 1, drawn in the text and the background colour.
    bool monochrome = false;
    friend bool operator==(const BitmapRecord&, const BitmapRecord&) = default;
};
// META_DIBCREATEPATTERNBRUSH: a brush that tiles the bitmap. A one-bit bitmap of the style
// BS_PATTERN is monochrome: its pixels are black for the bits 0, white for the bits 1, and it
// is drawn in the text colour and the background colour of the time it fills.
struct CreatePatternBrush {
    Dib pattern;
    bool monochrome = false;
    friend bool operator==(const CreatePatternBrush&, const CreatePatternBrush&) = default;
};
// A logical palette: colours that palette-index colours (flags 0x01, the index in the low word)
// and bitmaps with DIB_PAL_COLORS tables name by position, once it is selected.
struct CreatePalette {
    std::vector<Colour> entries;  // red, green, blue and flags, as the records store them
    friend bool operator==(const CreatePalette&, const CreatePalette&) = default;
};
struct SelectPalette {
    std::uint16_t index = 0;
    friend bool operator==(const SelectPalette&, const SelectPalette&) = default;
};
// META_SETPALENTRIES and META_ANIMATEPALETTE: entries from `start` on replaced in the selected
// palette.
struct SetPalEntries {
    std::uint16_t start = 0;
    std::vector<Colour> entries;
    friend bool operator==(const SetPalEntries&, const SetPalEntries&) = default;
};
// META_RESIZEPALETTE: the selected palette cut or grown (with black) to `count` entries.
struct ResizePalette {
    std::uint16_t count = 0;
    friend bool operator==(const ResizePalette&, const ResizePalette&) = default;
};
// A record that sets state no player draws with: META_SETMAPPERFLAGS (how fonts are matched
// to the device's aspect), META_SETRELABS (a mode that nothing of the format reads),
// META_REALIZEPALETTE (colours resolve through the selected palette whenever they are drawn), and
// the escapes that only talk to a printer or ask it something. Kept, and played as nothing;
// `has_no_effect` and `escape_has_no_effect` list them.
struct NoEffect {
    friend bool operator==(const NoEffect&, const NoEffect&) = default;
};
// Whether records of this function are read as NoEffect.
bool has_no_effect(Function function);
// Whether META_ESCAPE records of this escape function are read as NoEffect.
bool escape_has_no_effect(std::uint16_t escape_function);
// Any other function, kept so that a player can skip it and say so.
struct UnknownRecord {
    std::uint32_t size_words = 0;
    friend bool operator==(const UnknownRecord&, const UnknownRecord&) = default;
};

using RecordBody =
    std::variant<Polygon, Polyline, PolyPolygon, Ellipse, Rectangle, RoundRect, Arc, Pie, Chord,
                 CreatePen, CreateBrush, CreateFont, SelectObject, DeleteObject, SetMapMode,
                 SetWindowOrg, SetWindowExt, SetViewportOrg, SetViewportExt, OffsetWindowOrg,
                 ScaleWindowExt, ScaleViewportExt, OffsetViewportOrg, SetPolyFillMode,
                 SetStretchBltMode, SetBkMode, SetBkColor, SetTextColor, SetRop2, SaveDc, RestoreDc,
                 Escape, SetLayout, MoveTo, LineTo, SetPixel, FloodFill, IntersectClipRect,
                 ExcludeClipRect, OffsetClipRgn, SelectClipRegion, CreateRegion, DrawRegion,
                 TextOut, ExtTextOut, SetTextAlign, SetTextCharExtra, SetTextJustification,
                 BitmapRecord, CreatePatternBrush, CreatePalette, SelectPalette, SetPalEntries,
                 ResizePalette, NoEffect, UnknownRecord>;

// Whether a record puts something on the picture: shapes, lines, pixels, text, bitmaps, regions.
bool is_drawing(const RecordBody& body);

struct Record {
    std::size_t offset = 0;  // of the record's first byte in the input
    Function function = Function::Eof;
    RecordBody body;
    friend bool operator==(const Record&, const Record&) = default;
};

// The optional 22-byte header in front of placeable metafiles.
struct PlaceableHeader {
    std::uint16_t handle = 0;
    Rect bounds;  // logical units
    std::uint16_t units_per_inch = 0;
    std::uint32_t reserved = 0;
    std::uint16_t checksum = 0;
    friend bool operator==(const PlaceableHeader&, const PlaceableHeader&) = default;
};

struct Header {
    std::uint16_t type = 0;          // 1 in memory, 2 on disk
    std::uint16_t header_words = 0;  // always 9
    std::uint16_t version = 0;       // 0x0300, or 0x0100 for the oldest files
    std::uint32_t size_words = 0;    // of the metafile from this header to its end
    std::uint16_t object_count = 0;  // size of the object table
    std::uint32_t max_record_words = 0;
    std::uint16_t member_count = 0;
    friend bool operator==(const Header&, const Header&) = default;
};

struct Metafile {
    std::optional<PlaceableHeader> placeable;
    Header header;
    std::vector<Record> records;  // everything before META_EOF; the end record itself is not kept
    // Where the META_EOF record starts; without one, where the records stop.
    std::size_t eof_offset = 0;
    // Bytes that follow the metafile after META_EOF. They are ignored; some writers pad files
    // to a block size.
    std::size_t trailing_bytes = 0;
    // What was wrong with the file but did not stop the reading, in the order found.
    std::vector<Problem> warnings;
};

enum class Strictness {
    // What real files get wrong is a warning, and every record that can be read is kept: a
    // wrong placeable checksum; a size in the header that disagrees with the bytes present, or
    // a largest record size that a record exceeds; a missing META_EOF. A record that cannot be
    // read (one that runs past the end of the input, a size under three words, counts that do
    // not fit the record) ends the records there, with a warning at its offset.
    Lenient,
    // Any of those faults is an Error.
    Strict,
};

// The bitmaps of one file decode to at most 4096 x 4096 pixels (one bitmap of the largest size) and
// kDecodedPixelsPerByte more for each byte of the file, all of them together: as many as the
// least compact bitmap, one bit a pixel, could hold. The record whose bitmap would go past
// that ends the reading with a warning naming it and its byte, strict or not, since the file
// is not at fault.
inline constexpr std::uint64_t kDecodedPixelsPerByte = 8;

// Decodes a whole file. Throws Error when nothing can be played: a truncated or wrong
// placeable or standard header (type, header size, version); in strict mode, for any fault.
Metafile read(std::span<const std::uint8_t> bytes, Strictness strictness = Strictness::Lenient);

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A logical window: origin and extent. Wider than 16 bits because a bounding box of 16-bit
// corners can span more than 16 bits.
struct Window {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Window&, const Window&) = default;
};

// The extent of a string of a text record in a font, in logical units: how far it advances and
// how far its cell reaches above and below the baseline.
struct TextSize {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};
// Measures a record's string (its bytes, in the font's character set) in the font, one logical
// unit a pixel; nothing when it cannot. The player's own is `text_measure` (player.h).
using TextMeasure =
    std::function<std::optional<TextSize>(const LogFont& font, std::span<const std::uint8_t>)>;

// The logical window the picture is drawn in before its first drawing record: the window
// origin and extent last set by then, else the placeable bounding box, else the bounding box of
// everything the records draw (its top at the highest y in the metric mapping modes, whose y
// axis points up; texts by the box `measure` gives them, or by their reference points without
// one). Empty when the file draws nothing anywhere.
std::optional<Window> picture_window(const Metafile& picture, const TextMeasure& measure = {});

// The box of everything the records draw, in logical units (x and y growing as stored; a text
// by its measured box, or by its reference point without `measure`); empty when they draw
// nothing with an area.
std::optional<Window> drawn_box(const Metafile& picture, const TextMeasure& measure = {});

// Logical units per inch of a plain metafile: fixed by the metric and English mapping modes
// (the last one set before the first drawing); else 1440 for a file that sets its window
// before drawing, and 72 for one that does not, whose logical units are its device's pixels
// (taken to be 72 an inch, a unit a point).
double units_per_inch(const Metafile& picture);

// The height of a font that gives 0 ("the default"), in the picture's logical units: a cell of
// 12 points at `units_per_inch` (or the placeable header's), the size of a screen's usual
// text (16 pixels at 96 DPI).
std::int16_t default_font_height(const Metafile& picture);

// The picture's size at `dpi`: the placeable bounding box at its units per inch, else the
// window of a plain metafile (see `picture_window`) at `units_per_inch`. Empty when that is
// less than a pixel.
std::optional<PixelSize> natural_size(const Metafile& picture, double dpi = 96.0,
                                      const TextMeasure& measure = {});

}  // namespace forms::metafile
