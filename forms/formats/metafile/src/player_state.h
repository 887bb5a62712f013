// The player's state and its handling of each record family, shared by the files that play
// them: shapes, objects, clipping and state here and in player.cpp, text in player_text.cpp,
// bitmaps and pattern brushes in player_bitmaps.cpp, flood fills in player_flood.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "forms/metafile/ink.h"
#include "forms/metafile/metafile.h"
#include "forms/metafile/player.h"
#include "forms/metafile/text.h"
#include "forms/typeface/typeface.h"

namespace forms::metafile::playback {

namespace paint = forms::painter;

// Far outside any real picture but well inside the 24.8 fixed-point range of Cairo's paths.
constexpr double kCoordinateLimit = 4194304.0;
// A dashed line with more dashes than this is drawn solid instead.
constexpr double kMaxDashes = 100000.0;
constexpr double kPi = 3.14159265358979323846;

struct DPoint {
    double x = 0;
    double y = 0;
};

struct Box {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

// The smallest box holding both.
inline Box united(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

struct UnsupportedObject {
    Function function;
};
// A pattern brush: its bitmap, shared by the table slot and every state that selected it.
struct PatternBrush {
    std::shared_ptr<const Dib> pattern;
    bool monochrome = false;  // black and white for the text and background colours
};
// A logical palette, shared by its slot and every state that selected it: changing its entries
// changes the palette itself.
struct Palette {
    std::shared_ptr<std::vector<Colour>> entries;
};
using Object =
    std::variant<LogPen, LogBrush, LogFont, CreateRegion, PatternBrush, Palette, UnsupportedObject>;

// One narrowing of the clip, in device pixels: to the union of the boxes, or (exclude) to
// everything outside the one box.
struct ClipStep {
    bool exclude = false;
    std::vector<Box> boxes;
};

struct DcState {
    LogPen pen{0, 0, Colour{0, 0, 0, 0}};            // black, one pixel wide
    LogBrush brush{0, Colour{255, 255, 255, 0}, 0};  // white
    std::shared_ptr<const Dib> pattern;              // with a pattern brush selected
    bool pattern_monochrome = false;
    std::shared_ptr<std::vector<Colour>> palette;  // the selected one
    std::optional<LogFont> font;
    std::uint16_t map_mode = static_cast<std::uint16_t>(MapMode::Text);
    double window_x = 0;
    double window_y = 0;
    double window_width = 1;
    double window_height = 1;
    double viewport_x = 0;
    double viewport_y = 0;
    double viewport_width = 1;
    double viewport_height = 1;
    std::uint16_t fill_mode = static_cast<std::uint16_t>(PolyFillMode::Alternate);
    // Averaging until a file says otherwise, as peers reduce bitmaps.
    StretchMode stretch_mode = StretchMode::Halftone;
    std::uint16_t bk_mode = static_cast<std::uint16_t>(BkMode::Opaque);
    Colour bk_colour{255, 255, 255, 0};
    Colour text_colour{0, 0, 0, 0};
    Rop2 rop2 = Rop2::CopyPen;
    double position_x = 0;
    double position_y = 0;
    // Applied in order; none: the whole target.
    std::vector<ClipStep> clip;
    std::uint16_t text_align = 0;
    double char_extra = 0;   // logical units
    double break_extra = 0;  // logical units shared among the breaks
    std::uint16_t break_count = 0;
    std::uint16_t layout = 0;  // META_SETLAYOUT's flags
};

inline paint::Colour colour_of(Colour c) { return {c.red, c.green, c.blue}; }
inline std::uint32_t argb_of(Colour c) {
    return 0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

// Dash pattern of a styled pen, in multiples of the pen's device width.
inline std::vector<double> dashes_for(PenStyle style) {
    switch (style) {
        case PenStyle::Dash:
            return {18, 6};
        case PenStyle::Dot:
            return {3, 3};
        case PenStyle::DashDot:
            return {9, 6, 3, 6};
        case PenStyle::DashDotDot:
            return {9, 3, 3, 3, 3, 3};
        case PenStyle::Alternate:
            return {1, 1};
        default:
            return {};
    }
}

// One device pixel wide lines sit on pixel centres and even widths on pixel edges, so thin
// outlines come out crisp instead of smeared over two rows.
inline DPoint snapped(DPoint p, double width) {
    const bool odd = static_cast<long long>(std::lround(width)) % 2 != 0;
    if (odd) return {std::floor(p.x) + 0.5, std::floor(p.y) + 0.5};
    return {std::round(p.x), std::round(p.y)};
}

// The painter's font for a logical one at these scales (device pixels a logical unit), its
// size at most `largest`.
std::optional<paint::Font> choose_font(const LogFont& f, double sx, double sy,
                                       paint::Painter& painter, double largest);

class Player {
  public:
    Player(const Metafile& picture, paint::Painter& painter, double width, double height,
           const PlayOptions& options);

    // A negative extent turns an axis round its origin. Writers that set one often draw on the
    // far side of the origin, meaning that edge to be the picture's (as a viewport origin there
    // would make it); peers show such a picture mirrored rather than blank. So when everything
    // drawn lies on the far side, the window moves over by its extent on that axis.
    // `window` is the picture's, as `picture_window` gives it.
    void mirror_to_the_drawing(const Metafile& picture, const std::optional<Window>& window);

    PlayResult run();

  private:
    // ---- Shapes ----

    void on(const Polygon& r);

    void on(const Polyline& r);

    void on(const PolyPolygon& r);

    void on(const Rectangle& r);

    void on(const RoundRect& r);

    void on(const Ellipse& r);

    enum class ArcKind { Open, Pie, Chord };

    void on(const Arc& r) { arc(r.box, r.start, r.end, ArcKind::Open); }
    void on(const Pie& r) { arc(r.box, r.start, r.end, ArcKind::Pie); }
    void on(const Chord& r) { arc(r.box, r.start, r.end, ArcKind::Chord); }

    void on(const MoveTo& r);

    void on(const LineTo& r);

    void on(const SetPixel& r);

    // ---- Flood fills (player_flood.cpp) ----

    // Most pixels a flood fill reads back at once, so that one fill of a huge target costs a
    // bounded amount of memory whatever the budget allows.
    static constexpr long long kMostFloodPixels = 4096LL * 4096LL;
    // A pixel read back and searched costs about as much as sixteen painted (a fill of a whole
    // 4000 x 4000 target takes some 170 ms, painting it 10 ms), and is counted so.
    static constexpr double kFloodCostPerPixel = 16;

    void on(const FloodFill& r);

    // ---- Objects ----

    void on(const CreatePen& r);

    void on(const CreateBrush& r);

    void on(const CreateFont& r) { create(r.font); }

    void on(const CreatePatternBrush& r);

    // ---- Bitmaps ----

    void on(const BitmapRecord& r);

    // One axis of a stretch: which source pixels each column of the image to draw comes from.
    struct Axis {
        double from = 0;  // the device interval the image covers, from < to
        double to = 0;
        std::vector<int> first;  // per column, left to right: its first source pixel
        std::vector<int> count;  // and how many it spans
    };

    // The source's pixels start..start+length onto the device interval a..b (b < a mirrors),
    // for the part of it inside 0..limit. An enlarged axis has a column per source pixel seen;
    // a reduced one a column per device pixel, which spans the source pixels under it.
    static std::optional<Axis> axis(int start, int length, double a, double b, double limit);

    struct Sampled {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
        double x = 0;
        double y = 0;
        double device_width = 0;
        double device_height = 0;
        std::uint64_t reads = 0;  // source pixels read
    };

    // Most source pixels a reduced column or row combines, evenly spaced over the ones under
    // it: a reduction reads at most this squared for each device pixel, however large the
    // source.
    static constexpr int kMostSamples = 4;
    static constexpr double kReadsPerPixel = kMostSamples * kMostSamples;

    // The image that draws the source rectangle of the bitmap (rows counting from the bottom
    // in a bottom-up one; parts outside it black) onto the device rectangle a..b, only as much
    // of it as the target shows, and at no more pixels than the target has there. Reduced
    // pixels are combined as the stretch mode says.
    std::optional<Sampled> sample(const Dib& dib, Point at, Size size, DPoint a, DPoint b) const;

    static std::string hex(std::uint32_t v);

    void on(const SelectObject& r);

    void on(const CreateRegion& r) { create(r); }
    void on(const DrawRegion& r);

    // ---- Text ----

    void on(const SetTextAlign& r) { state_.text_align = r.mode; }
    void on(const SetTextCharExtra& r) { state_.char_extra = r.extra; }
    void on(const SetTextJustification& r);

    void on(const TextOut& r) { text(r.origin, r.bytes, {}, 0, std::nullopt); }
    void on(const ExtTextOut& r) { text(r.origin, r.bytes, r.advances, r.options, r.rect); }

    // The selected font as the painter's: the face through the stand-in table, the height in
    // pixels of the em (a positive height is the cell's, ascent and descent together).
    std::optional<paint::Font> font_for(const LogFont& f);

    void text(Point origin, const std::vector<std::uint8_t>& bytes,
              const std::vector<std::int16_t>& dx, std::uint16_t options,
              const std::optional<Rect>& rect);

    // ---- Clipping ----

    void on(const IntersectClipRect& r);

    void on(const ExcludeClipRect& r) { state_.clip.push_back(ClipStep{true, {bounds_of(r.box)}}); }

    void on(const OffsetClipRgn& r);

    void on(const SelectClipRegion& r);

    // The clip becomes the region, in the device pixels of the current window.
    void select_clip(const CreateRegion& region);

    // Runs `draw` inside the current clip; the painter's own clip is as before afterwards.
    template <typename Draw>
    void clipped(Draw&& draw) {
        if (state_.clip.empty()) {
            draw();
            return;
        }
        painter_.save();
        for (const ClipStep& step : state_.clip) {
            paint::Path path;
            if (step.exclude) {
                path.rectangle(-kCoordinateLimit, -kCoordinateLimit, 2 * kCoordinateLimit,
                               2 * kCoordinateLimit);
            }
            for (const Box& b : step.boxes) path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            painter_.clip(path, step.exclude ? paint::FillRule::EvenOdd : paint::FillRule::Winding);
        }
        draw();
        painter_.restore();
    }

    void on(const DeleteObject& r);

    // ---- State ----

    void on(const SetMapMode& r);

    void on(const SetWindowOrg& r);

    void on(const SetWindowExt& r);

    void on(const SetViewportOrg& r);

    void on(const SetViewportExt& r);

    void on(const OffsetViewportOrg& r);

    void on(const ScaleViewportExt& r);

    void on(const OffsetWindowOrg& r);

    void on(const ScaleWindowExt& r);

    // A window or viewport extent as a record sets or scales it; one that is zero or too large
    // would break the mapping, so it is reported and the extent kept as it was.
    void set_extent(const char* what, int width, int height, double& to_width, double& to_height);
    void scale_extent(const char* what, int x_num, int x_denom, int y_num, int y_denom,
                      double& width, double& height);

    void on(const SetPolyFillMode& r);

    void on(const SetStretchBltMode& r);

    void on(const SetBkMode& r);

    void on(const SetBkColor& r) { state_.bk_colour = r.colour; }
    void on(const SetTextColor& r) { state_.text_colour = r.colour; }

    void on(const SetRop2& r);

    void on(const SaveDc&) { saved_.push_back(state_); }

    void on(const RestoreDc& r);

    void on(const Escape& r);

    void on(const SetLayout& r);
    bool right_to_left() const { return (state_.layout & kLayoutRtl) != 0; }

    void on(const NoEffect&) {}
    void on(const CreatePalette& r) {
        create(Palette{std::make_shared<std::vector<Colour>>(r.entries)});
    }
    void on(const SelectPalette& r);
    void on(const SetPalEntries& r);
    void on(const ResizePalette& r);
    void on(const UnknownRecord&);

    // ---- Helpers ----

    void report(std::size_t offset, std::string message);

    void skip(Function function) { ++result_.skipped[function]; }

    void create(Object object);

    bool valid_slot(std::uint16_t index, const char* action);

    bool metric_mode() const { return state_.map_mode >= 2 && state_.map_mode <= 6; }
    // Device pixels a logical unit, signed (a right-to-left layout turns x round).
    double x_scale() const;
    double y_scale() const;

    // The device rectangle the picture shows: what the window covers, in the viewport's units,
    // when the records begin to draw.
    void frame_viewport(const Metafile& picture);
    // The viewport's extent as the mapping mode lets records set it: as set when anisotropic,
    // cut to equal scales when isotropic, the frame's own in the other modes.
    DPoint viewport_extent() const;

    static double clamp_coordinate(double v);

    DPoint device(double x, double y) const;

    DPoint device(Point p, bool snap, double pen_width) const;

    // A shape's box in device space, ordered so that x0 <= x1 and y0 <= y1.
    Box device_box(const Rect& r, bool snap, double pen_width) const;

    Box bounds_of(const Rect& r) const { return device_box(r, false, 1); }

    Box bounds_of(const std::vector<Point>& points) const;

    static Point clamp16(double x, double y);

    void trace_polygon(paint::Path& path, const std::vector<Point>& points, bool snap, double w);

    void arc(const Rect& rect, Point start, Point end, ArcKind kind);

    double pen_width() const;

    // Counts the shape's visible area against the budget; false once it is spent.
    bool charge(Box box, double margin = 0);

    // Counts source pixels read against the same budget, kReadsPerPixel of them as one pixel
    // painted.
    bool charge_reads(std::uint64_t reads);

    // Counts that many pixels painted against the budget; false once it is spent.
    bool spend(double painted);

    // A palette-index colour as the selected palette's entry; others as they are.
    Colour resolved(Colour c) const {
        if (c.flags != 1 || !state_.palette) return c;
        const std::size_t index = c.red | (c.green << 8);
        if (index >= state_.palette->size()) return Colour{0, 0, 0, 0};
        const Colour e = (*state_.palette)[index];
        return Colour{e.red, e.green, e.blue, 0};
    }

    std::optional<paint::Ink> ink(Colour c) const {
        return ink_for(state_.rop2, colour_of(resolved(c)));
    }

    template <typename Trace>
    void draw(Box box, bool closed, Trace&& trace) {
        const bool stroked = state_.pen.style() != PenStyle::Null;
        if (!charge(box, stroked ? pen_width() / 2 : 0)) return;
        clipped([&] {
            if (closed) fill(trace, box);
            if (stroked) stroke(trace);
        });
    }

    static paint::Hatch hatch_of(HatchStyle style);

    // The pattern repeated from the device origin over the visible part of `box`, one bitmap
    // pixel a device pixel, inside the path.
    void fill_pattern(const paint::Path& path, paint::FillRule rule, Box box);

    template <typename Trace>
    void fill(Trace&& trace, Box box) {
        const LogBrush& brush = state_.brush;
        const auto style = static_cast<BrushStyle>(brush.style);
        if (style == BrushStyle::Null) return;
        const auto rule = state_.fill_mode == static_cast<std::uint16_t>(PolyFillMode::Winding)
                              ? paint::FillRule::Winding
                              : paint::FillRule::EvenOdd;
        if (style == BrushStyle::DibPattern && state_.pattern) {
            paint::Path path;
            trace(path, false, 1.0);
            fill_pattern(path, rule, box);
            return;
        }
        const auto ink_of_brush = ink(brush.colour);
        if (!ink_of_brush) return;
        paint::Path path;
        trace(path, false, 1.0);
        paint::Brush fill{.ink = *ink_of_brush};
        if (style == BrushStyle::Hatched && brush.hatch <= 5) {
            fill.hatch = hatch_of(static_cast<HatchStyle>(brush.hatch));
            if (state_.bk_mode == static_cast<std::uint16_t>(BkMode::Opaque)) {
                fill.background = ink(state_.bk_colour);
            }
        }
        painter_.fill(path, rule, fill);
    }

    template <typename Trace>
    void stroke(Trace& trace) {
        const LogPen& pen = state_.pen;
        const auto ink_of_pen = ink(pen.colour);
        if (!ink_of_pen) return;
        const double w = pen_width();
        paint::Path path;
        trace(path, true, w);
        paint::Pen line{.ink = *ink_of_pen, .width = w};
        switch (pen.cap()) {
            case PenCap::Square:
                line.cap = paint::LineCap::Square;
                break;
            case PenCap::Flat:
                line.cap = paint::LineCap::Flat;
                break;
            default:
                line.cap = paint::LineCap::Round;
                break;
        }
        switch (pen.join()) {
            case PenJoin::Bevel:
                line.join = paint::LineJoin::Bevel;
                break;
            case PenJoin::Miter:
                line.join = paint::LineJoin::Miter;
                break;
            default:
                line.join = paint::LineJoin::Round;
                break;
        }
        std::vector<double> dashes = dashes_for(pen.style());
        if (!dashes.empty()) {
            double period = 0;
            for (auto& d : dashes) {
                d *= w;
                period += d;
            }
            if (path.length() / period > kMaxDashes) dashes.clear();
        }
        if (!dashes.empty()) {
            // An opaque background fills the gaps between dashes.
            if (state_.bk_mode == static_cast<std::uint16_t>(BkMode::Opaque)) {
                if (const auto background = ink(state_.bk_colour)) {
                    paint::Pen under = line;
                    under.ink = *background;
                    painter_.stroke(path, under);
                }
            }
            line.dashes = std::move(dashes);
        }
        painter_.stroke(path, line);
    }

    const Metafile& picture_;
    paint::Painter& painter_;
    double width_;
    double height_;
    PlayOptions options_;
    TextMeasure measure_;               // for framing a file by what it draws
    std::int16_t default_font_height_;  // logical units, for fonts of height 0
    Box frame_{0, 0, 1, 1};             // see frame_viewport
    double mirror_x_ = 0;               // see mirror_to_the_drawing
    double mirror_y_ = 0;
    double budget_;
    double spent_ = 0;
    bool told_no_text_ = false;
    bool told_no_images_ = false;
    bool told_no_read_back_ = false;
    bool told_outside_ = false;
    bool told_pattern_greys_ = false;
    std::set<std::uint8_t> told_charset_;
    double max_pen_width_;
    DcState state_;
    std::vector<DcState> saved_;
    std::vector<std::optional<Object>> objects_;  // grows only as objects are made
    std::set<std::uint16_t> free_slots_;          // freed slots below objects_.size()
    const Record* record_ = nullptr;
    PlayResult result_;
};

}  // namespace forms::metafile::playback
