// Plays metafile records onto Cairo. The player keeps the device-context state a metafile
// assumes (object table, selected pen/brush/font, window, modes, saved states), maps each
// shape to device coordinates itself, and then fills and strokes with Cairo in device space so
// that pens stay round and hatch patterns stay pixel-sized under any stretch.
#include "forms/metafile/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace forms::metafile {

std::size_t PlayResult::skipped_count() const {
    std::size_t total = 0;
    for (const auto& [function, count] : skipped) total += count;
    return total;
}

namespace {

// Far outside any real picture but well inside Cairo's 24.8 fixed-point range.
constexpr double kCoordinateLimit = 4194304.0;
// A dashed line with more dashes than this is drawn solid instead.
constexpr double kMaxDashes = 100000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint16_t kCommentEscape = 0x000F;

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

struct UnsupportedObject {
    Function function;
};
using Object = std::variant<LogPen, LogBrush, LogFont, UnsupportedObject>;

struct DcState {
    LogPen pen{0, 0, Colour{0, 0, 0, 0}};            // black, one pixel wide
    LogBrush brush{0, Colour{255, 255, 255, 0}, 0};  // white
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
    std::uint16_t bk_mode = static_cast<std::uint16_t>(BkMode::Opaque);
    Colour bk_colour{255, 255, 255, 0};
    Colour text_colour{0, 0, 0, 0};
    std::uint16_t rop2 = static_cast<std::uint16_t>(Rop2::CopyPen);
    double position_x = 0;
    double position_y = 0;
};

// What a raster operation turns a drawing colour into.
struct Ink {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    Colour colour;
};

Colour inverted(Colour c) {
    return Colour{static_cast<std::uint8_t>(255 - c.red), static_cast<std::uint8_t>(255 - c.green),
                  static_cast<std::uint8_t>(255 - c.blue), c.flags};
}

void set_source(cairo_t* cr, Colour c) {
    cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

bool inverts_destination(std::uint16_t rop2) {
    switch (static_cast<Rop2>(rop2)) {
        case Rop2::NotMergePen:
        case Rop2::MaskPenNot:
        case Rop2::NotMaskPen:
        case Rop2::MergePenNot:
            return true;
        default:
            return false;
    }
}

// Dash pattern of a styled pen, in multiples of the pen's device width.
std::vector<double> dashes_for(PenStyle style) {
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

double path_length(cairo_t* cr) {
    cairo_path_t* path = cairo_copy_path_flat(cr);
    double length = 0;
    DPoint last;
    DPoint start;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                last = start = {d[1].point.x, d[1].point.y};
                break;
            case CAIRO_PATH_LINE_TO:
                length += std::hypot(d[1].point.x - last.x, d[1].point.y - last.y);
                last = {d[1].point.x, d[1].point.y};
                break;
            case CAIRO_PATH_CLOSE_PATH:
                length += std::hypot(start.x - last.x, start.y - last.y);
                last = start;
                break;
            case CAIRO_PATH_CURVE_TO:  // not present in a flattened path
                break;
        }
    }
    cairo_path_destroy(path);
    return length;
}

// One device pixel wide lines sit on pixel centres and even widths on pixel edges, so thin
// outlines come out crisp instead of smeared over two rows.
DPoint snapped(DPoint p, double width) {
    const bool odd = static_cast<long long>(std::lround(width)) % 2 != 0;
    if (odd) return {std::floor(p.x) + 0.5, std::floor(p.y) + 0.5};
    return {std::round(p.x), std::round(p.y)};
}

class Player {
  public:
    Player(const Metafile& picture, cairo_t* cr, double width, double height,
           const PlayOptions& options)
        : picture_(picture),
          cr_(cr),
          width_(width),
          height_(height),
          budget_(options.area_budget * width * height),
          max_pen_width_(2 * (width + height) + 16) {
        // Without records saying otherwise, the bounding box of a placeable file fills the
        // target, and a plain file draws one logical unit per pixel.
        state_.window_width = width;
        state_.window_height = height;
        if (picture.placeable) {
            const Rect& b = picture.placeable->bounds;
            if (b.right != b.left && b.bottom != b.top) {
                state_.window_x = b.left;
                state_.window_y = b.top;
                state_.window_width = static_cast<double>(b.right) - b.left;
                state_.window_height = static_cast<double>(b.bottom) - b.top;
            } else {
                report(0, "placeable bounding box is empty; drawing one unit per pixel");
            }
        }
    }

    PlayResult run() {
        for (const Record& record : picture_.records) {
            if (result_.budget_exhausted) break;
            record_ = &record;
            std::visit([this](const auto& body) { on(body); }, record.body);
            if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
                report(record.offset, std::string("drawing stopped: cairo reports ") +
                                          cairo_status_to_string(cairo_status(cr_)));
                break;
            }
        }
        return std::move(result_);
    }

  private:
    // ---- Shapes ----

    void on(const Polygon& r) {
        if (r.points.size() < 2) return;
        draw(bounds_of(r.points), true,
             [&](bool snap, double w) { trace_polygon(r.points, snap, w); });
    }

    void on(const Polyline& r) {
        if (r.points.size() < 2) return;
        draw(bounds_of(r.points), false, [&](bool snap, double w) {
            for (std::size_t i = 0; i < r.points.size(); ++i) {
                const DPoint p = device(r.points[i], snap, w);
                if (i == 0) {
                    cairo_move_to(cr_, p.x, p.y);
                } else {
                    cairo_line_to(cr_, p.x, p.y);
                }
            }
        });
    }

    void on(const PolyPolygon& r) {
        std::optional<Box> box;
        for (const auto& polygon : r.polygons) {
            if (polygon.empty()) continue;
            const Box b = bounds_of(polygon);
            box = box ? Box{std::min(box->x0, b.x0), std::min(box->y0, b.y0),
                            std::max(box->x1, b.x1), std::max(box->y1, b.y1)}
                      : b;
        }
        if (!box) return;
        draw(*box, true, [&](bool snap, double w) {
            for (const auto& polygon : r.polygons) trace_polygon(polygon, snap, w);
        });
    }

    void on(const Rectangle& r) {
        draw(bounds_of(r.box), true, [&](bool snap, double w) {
            const Box b = device_box(r.box, snap, w);
            cairo_rectangle(cr_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        });
    }

    void on(const RoundRect& r) {
        draw(bounds_of(r.box), true, [&](bool snap, double w) {
            const Box b = device_box(r.box, snap, w);
            const double rx = std::min(std::abs(r.corner.width * x_scale()) / 2, (b.x1 - b.x0) / 2);
            const double ry =
                std::min(std::abs(r.corner.height * y_scale()) / 2, (b.y1 - b.y0) / 2);
            if (rx < 1e-3 || ry < 1e-3) {
                cairo_rectangle(cr_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                return;
            }
            cairo_new_sub_path(cr_);
            corner(b.x1 - rx, b.y0 + ry, rx, ry, -kPi / 2, 0);
            corner(b.x1 - rx, b.y1 - ry, rx, ry, 0, kPi / 2);
            corner(b.x0 + rx, b.y1 - ry, rx, ry, kPi / 2, kPi);
            corner(b.x0 + rx, b.y0 + ry, rx, ry, kPi, 3 * kPi / 2);
            cairo_close_path(cr_);
        });
    }

    void on(const Ellipse& r) {
        draw(bounds_of(r.box), true, [&](bool snap, double w) {
            const Box b = device_box(r.box, snap, w);
            const double rx = (b.x1 - b.x0) / 2;
            const double ry = (b.y1 - b.y0) / 2;
            if (rx < 1e-3 || ry < 1e-3) {
                cairo_move_to(cr_, b.x0, b.y0);
                cairo_line_to(cr_, b.x1, b.y1);
                return;
            }
            cairo_new_sub_path(cr_);
            corner(b.x0 + rx, b.y0 + ry, rx, ry, 0, 2 * kPi);
            cairo_close_path(cr_);
        });
    }

    enum class ArcKind { Open, Pie, Chord };

    void on(const Arc& r) { arc(r.box, r.start, r.end, ArcKind::Open); }
    void on(const Pie& r) { arc(r.box, r.start, r.end, ArcKind::Pie); }
    void on(const Chord& r) { arc(r.box, r.start, r.end, ArcKind::Chord); }

    void on(const MoveTo& r) {
        state_.position_x = r.point.x;
        state_.position_y = r.point.y;
    }

    void on(const LineTo& r) {
        const Point from = clamp16(state_.position_x, state_.position_y);
        const std::vector<Point> line{from, r.point};
        state_.position_x = r.point.x;
        state_.position_y = r.point.y;
        draw(bounds_of(line), false, [&](bool snap, double w) {
            const DPoint a = device(line[0], snap, w);
            const DPoint b = device(line[1], snap, w);
            cairo_move_to(cr_, a.x, a.y);
            cairo_line_to(cr_, b.x, b.y);
        });
    }

    void on(const SetPixel& r) {
        const DPoint p = device(r.point.x, r.point.y);
        const double x = std::floor(p.x);
        const double y = std::floor(p.y);
        if (!charge(Box{x, y, x + 1, y + 1})) return;
        cairo_save(cr_);
        cairo_rectangle(cr_, x, y, 1, 1);
        set_source(cr_, r.colour);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    // ---- Objects ----

    void on(const CreatePen& r) {
        const auto style = r.pen.style();
        if (style > PenStyle::Alternate || style == PenStyle::UserStyle) {
            report(record_->offset, "pen style " + std::to_string(r.pen.style_bits & 0xF) +
                                        " is drawn as a solid pen");
        }
        create(r.pen);
    }

    void on(const CreateBrush& r) {
        const auto style = static_cast<BrushStyle>(r.brush.style);
        if (style != BrushStyle::Solid && style != BrushStyle::Null &&
            style != BrushStyle::Hatched) {
            report(record_->offset,
                   "brush style " + std::to_string(r.brush.style) + " is drawn as a solid brush");
        } else if (style == BrushStyle::Hatched && r.brush.hatch > 5) {
            report(record_->offset,
                   "hatch style " + std::to_string(r.brush.hatch) + " is drawn as a solid brush");
        }
        create(r.brush);
    }

    void on(const CreateFont& r) { create(r.font); }

    void on(const SelectObject& r) {
        if (!valid_slot(r.index, "select")) return;
        std::visit(
            [&](const auto& object) {
                using T = std::decay_t<decltype(object)>;
                if constexpr (std::is_same_v<T, LogPen>) {
                    state_.pen = object;
                } else if constexpr (std::is_same_v<T, LogBrush>) {
                    state_.brush = object;
                } else if constexpr (std::is_same_v<T, LogFont>) {
                    state_.font = object;
                } else {
                    report(record_->offset, "object " + std::to_string(r.index) + " (made by " +
                                                record_name(object.function) +
                                                ") cannot be selected; it is not drawn");
                }
            },
            *objects_[r.index]);
    }

    void on(const DeleteObject& r) {
        if (!valid_slot(r.index, "delete")) return;
        objects_[r.index].reset();
        free_slots_.insert(r.index);
    }

    // ---- State ----

    void on(const SetMapMode& r) {
        if (r.mode < 1 || r.mode > 8) {
            report(record_->offset, "unknown map mode " + std::to_string(r.mode));
            return;
        }
        state_.map_mode = r.mode;
    }

    void on(const SetWindowOrg& r) {
        state_.window_x = r.origin.x;
        state_.window_y = r.origin.y;
    }

    void on(const SetWindowExt& r) {
        if (r.extent.width == 0 || r.extent.height == 0) {
            report(record_->offset, "window extent " + std::to_string(r.extent.width) + " x " +
                                        std::to_string(r.extent.height) + " is ignored");
            return;
        }
        state_.window_width = r.extent.width;
        state_.window_height = r.extent.height;
    }

    void on(const SetViewportOrg& r) {
        state_.viewport_x = r.origin.x;
        state_.viewport_y = r.origin.y;
    }

    void on(const SetViewportExt& r) {
        state_.viewport_width = r.extent.width;
        state_.viewport_height = r.extent.height;
    }

    void on(const OffsetWindowOrg& r) {
        state_.window_x += r.dx;
        state_.window_y += r.dy;
    }

    void on(const ScaleWindowExt& r) {
        if (r.x_denom == 0 || r.y_denom == 0) {
            report(record_->offset, "window extent scale with a zero denominator is ignored");
            return;
        }
        // Integer arithmetic, as the format's own playback does.
        const double width = std::trunc(state_.window_width * r.x_num / r.x_denom);
        const double height = std::trunc(state_.window_height * r.y_num / r.y_denom);
        constexpr double kLimit = 2147483647.0;
        if (width == 0 || height == 0 || std::abs(width) > kLimit || std::abs(height) > kLimit) {
            report(record_->offset, "scaled window extent is zero or too large; ignored");
            return;
        }
        state_.window_width = width;
        state_.window_height = height;
    }

    void on(const SetPolyFillMode& r) {
        if (r.mode != 1 && r.mode != 2) {
            report(record_->offset, "unknown polygon fill mode " + std::to_string(r.mode));
            return;
        }
        state_.fill_mode = r.mode;
    }

    void on(const SetBkMode& r) {
        if (r.mode != 1 && r.mode != 2) {
            report(record_->offset, "unknown background mode " + std::to_string(r.mode));
            return;
        }
        state_.bk_mode = r.mode;
    }

    void on(const SetBkColor& r) { state_.bk_colour = r.colour; }
    void on(const SetTextColor& r) { state_.text_colour = r.colour; }

    void on(const SetRop2& r) {
        if (r.mode < 1 || r.mode > 16) {
            report(record_->offset, "unknown drawing mode " + std::to_string(r.mode));
            return;
        }
        if (inverts_destination(r.mode)) {
            report(record_->offset,
                   "drawing mode " + std::to_string(r.mode) + " is drawn as R2_COPYPEN");
        }
        state_.rop2 = r.mode;
    }

    void on(const SaveDc&) { saved_.push_back(state_); }

    void on(const RestoreDc& r) {
        const auto depth = static_cast<long>(saved_.size());
        const long index = r.saved < 0 ? depth + r.saved : long{r.saved} - 1;
        if (r.saved == 0 || index < 0 || index >= depth) {
            report(record_->offset, "cannot restore saved state " + std::to_string(r.saved) +
                                        " with " + std::to_string(depth) + " saved");
            return;
        }
        state_ = saved_[static_cast<std::size_t>(index)];
        saved_.resize(static_cast<std::size_t>(index));
    }

    void on(const Escape& r) {
        if (r.function != kCommentEscape) skip(Function::Escape);
    }

    void on(const UnknownRecord&) {
        if (creates_object(record_->function)) create(UnsupportedObject{record_->function});
        skip(record_->function);
    }

    // ---- Helpers ----

    void report(std::size_t offset, std::string message) {
        if (result_.problems.size() >= PlayResult::kMaxProblems) {
            ++result_.problems_dropped;
            return;
        }
        if (record_ != nullptr) message = record_name(record_->function) + ": " + message;
        result_.problems.push_back(Problem{offset, std::move(message)});
    }

    void skip(Function function) { ++result_.skipped[function]; }

    void create(Object object) {
        if (!free_slots_.empty()) {
            const std::uint16_t slot = *free_slots_.begin();
            free_slots_.erase(free_slots_.begin());
            objects_[slot] = std::move(object);
        } else if (objects_.size() < picture_.header.object_count) {
            objects_.emplace_back(std::move(object));
        } else {
            report(record_->offset, "the object table of " +
                                        std::to_string(picture_.header.object_count) +
                                        " slots is full; the new object is dropped");
        }
    }

    bool valid_slot(std::uint16_t index, const char* action) {
        if (index >= picture_.header.object_count) {
            report(record_->offset, std::string("cannot ") + action + " object " +
                                        std::to_string(index) + ": the table has " +
                                        std::to_string(picture_.header.object_count) + " slots");
            return false;
        }
        if (index >= objects_.size() || !objects_[index]) {
            report(record_->offset, std::string("cannot ") + action + " object " +
                                        std::to_string(index) + ": the slot is empty");
            return false;
        }
        return true;
    }

    bool metric_mode() const { return state_.map_mode >= 2 && state_.map_mode <= 6; }
    double x_scale() const { return width_ / state_.window_width; }
    double y_scale() const {
        const double scale = height_ / state_.window_height;
        return metric_mode() ? -scale : scale;
    }

    static double clamp_coordinate(double v) {
        return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
    }

    DPoint device(double x, double y) const {
        return {clamp_coordinate((x - state_.window_x) * x_scale()),
                clamp_coordinate((y - state_.window_y) * y_scale())};
    }

    DPoint device(Point p, bool snap, double pen_width) const {
        const DPoint d = device(p.x, p.y);
        return snap ? snapped(d, pen_width) : d;
    }

    // A shape's box in device space, ordered so that x0 <= x1 and y0 <= y1.
    Box device_box(const Rect& r, bool snap, double pen_width) const {
        const DPoint a = device(Point{r.left, r.top}, snap, pen_width);
        const DPoint b = device(Point{r.right, r.bottom}, snap, pen_width);
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }

    Box bounds_of(const Rect& r) const { return device_box(r, false, 1); }

    Box bounds_of(const std::vector<Point>& points) const {
        Box box{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
        for (const Point p : points) {
            const DPoint d = device(p.x, p.y);
            box = {std::min(box.x0, d.x), std::min(box.y0, d.y), std::max(box.x1, d.x),
                   std::max(box.y1, d.y)};
        }
        return box;
    }

    static Point clamp16(double x, double y) {
        return Point{static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0)),
                     static_cast<std::int16_t>(std::clamp(y, -32768.0, 32767.0))};
    }

    void trace_polygon(const std::vector<Point>& points, bool snap, double w) {
        if (points.empty()) return;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const DPoint p = device(points[i], snap, w);
            if (i == 0) {
                cairo_move_to(cr_, p.x, p.y);
            } else {
                cairo_line_to(cr_, p.x, p.y);
            }
        }
        cairo_close_path(cr_);
    }

    // An elliptical arc around (cx, cy) from angle a0 to a1 (Cairo's direction: clockwise on
    // screen), joined to the current point.
    void corner(double cx, double cy, double rx, double ry, double a0, double a1) {
        cairo_save(cr_);
        cairo_translate(cr_, cx, cy);
        cairo_scale(cr_, rx, ry);
        cairo_arc(cr_, 0, 0, 1, a0, a1);
        cairo_restore(cr_);
    }

    void arc(const Rect& rect, Point start, Point end, ArcKind kind) {
        draw(bounds_of(rect), kind != ArcKind::Open, [&](bool snap, double w) {
            const Box b = device_box(rect, snap, w);
            const DPoint s = device(start.x, start.y);
            const DPoint e = device(end.x, end.y);
            const double cx = (b.x0 + b.x1) / 2;
            const double cy = (b.y0 + b.y1) / 2;
            const double rx = (b.x1 - b.x0) / 2;
            const double ry = (b.y1 - b.y0) / 2;
            if (rx < 1e-3 || ry < 1e-3) {
                cairo_move_to(cr_, b.x0, b.y0);
                cairo_line_to(cr_, b.x1, b.y1);
                return;
            }
            const double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
            double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
            // Counter-clockwise in logical space; a mirrored mapping turns that round.
            const bool counter_clockwise_on_screen = x_scale() * y_scale() > 0;
            if (a1 == a0) a1 = counter_clockwise_on_screen ? a0 - 2 * kPi : a0 + 2 * kPi;
            if (kind == ArcKind::Pie) {
                cairo_move_to(cr_, cx, cy);
            } else {
                cairo_new_sub_path(cr_);
            }
            cairo_save(cr_);
            cairo_translate(cr_, cx, cy);
            cairo_scale(cr_, rx, ry);
            if (counter_clockwise_on_screen) {
                cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
            } else {
                cairo_arc(cr_, 0, 0, 1, a0, a1);
            }
            cairo_restore(cr_);
            if (kind != ArcKind::Open) cairo_close_path(cr_);
        });
    }

    double pen_width() const {
        const double logical = std::abs(static_cast<double>(state_.pen.width));
        if (logical == 0) return 1;
        const double scale = (std::abs(x_scale()) + std::abs(y_scale())) / 2;
        return std::clamp(logical * scale, 1.0, max_pen_width_);
    }

    // Counts the shape's visible area against the budget; false once it is spent.
    bool charge(Box box, double margin = 0) {
        const double x0 = std::max(box.x0 - margin, 0.0);
        const double y0 = std::max(box.y0 - margin, 0.0);
        const double x1 = std::min(box.x1 + margin, width_);
        const double y1 = std::min(box.y1 + margin, height_);
        if (x1 > x0 && y1 > y0) spent_ += (x1 - x0) * (y1 - y0);
        if (spent_ > budget_) {
            result_.budget_exhausted = true;
            report(record_->offset,
                   "drawing stopped: the picture paints more than its area allows");
            return false;
        }
        return true;
    }

    std::optional<Ink> ink(Colour c) const {
        switch (static_cast<Rop2>(state_.rop2)) {
            case Rop2::Black:
                return Ink{CAIRO_OPERATOR_OVER, Colour{0, 0, 0, 0}};
            case Rop2::White:
                return Ink{CAIRO_OPERATOR_OVER, Colour{255, 255, 255, 0}};
            case Rop2::Nop:
                return std::nullopt;
            case Rop2::NotCopyPen:
                return Ink{CAIRO_OPERATOR_OVER, inverted(c)};
            case Rop2::Not:
                return Ink{CAIRO_OPERATOR_DIFFERENCE, Colour{255, 255, 255, 0}};
            case Rop2::XorPen:
                return Ink{CAIRO_OPERATOR_DIFFERENCE, c};
            case Rop2::NotXorPen:
                return Ink{CAIRO_OPERATOR_DIFFERENCE, inverted(c)};
            case Rop2::MaskPen:
                return Ink{CAIRO_OPERATOR_MULTIPLY, c};
            case Rop2::MaskNotPen:
                return Ink{CAIRO_OPERATOR_MULTIPLY, inverted(c)};
            case Rop2::MergePen:
                return Ink{CAIRO_OPERATOR_SCREEN, c};
            case Rop2::MergeNotPen:
                return Ink{CAIRO_OPERATOR_SCREEN, inverted(c)};
            default:
                return Ink{CAIRO_OPERATOR_OVER, c};
        }
    }

    template <typename Trace>
    void draw(Box box, bool closed, Trace&& trace) {
        const bool stroked = state_.pen.style() != PenStyle::Null;
        if (!charge(box, stroked ? pen_width() / 2 : 0)) return;
        if (closed) fill(trace);
        if (stroked) stroke(trace);
    }

    template <typename Trace>
    void fill(Trace& trace) {
        const LogBrush& brush = state_.brush;
        const auto style = static_cast<BrushStyle>(brush.style);
        if (style == BrushStyle::Null) return;
        const auto paint = ink(brush.colour);
        if (!paint) return;
        cairo_save(cr_);
        cairo_new_path(cr_);
        trace(false, 1.0);
        cairo_set_fill_rule(cr_,
                            state_.fill_mode == static_cast<std::uint16_t>(PolyFillMode::Winding)
                                ? CAIRO_FILL_RULE_WINDING
                                : CAIRO_FILL_RULE_EVEN_ODD);
        if (style == BrushStyle::Hatched && brush.hatch <= 5) {
            if (state_.bk_mode == static_cast<std::uint16_t>(BkMode::Opaque)) {
                if (const auto background = ink(state_.bk_colour)) {
                    cairo_set_operator(cr_, background->op);
                    set_source(cr_, background->colour);
                    cairo_fill_preserve(cr_);
                }
            }
            cairo_set_operator(cr_, paint->op);
            cairo_pattern_t* pattern = hatch_pattern(brush.hatch, paint->colour);
            cairo_set_source(cr_, pattern);
            cairo_fill(cr_);
            cairo_pattern_destroy(pattern);
        } else {
            cairo_set_operator(cr_, paint->op);
            set_source(cr_, paint->colour);
            cairo_fill(cr_);
        }
        cairo_restore(cr_);
    }

    template <typename Trace>
    void stroke(Trace& trace) {
        const LogPen& pen = state_.pen;
        const auto paint = ink(pen.colour);
        if (!paint) return;
        const double w = pen_width();
        cairo_save(cr_);
        cairo_new_path(cr_);
        trace(true, w);
        cairo_set_line_width(cr_, w);
        switch (pen.cap()) {
            case PenCap::Square:
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
                break;
            case PenCap::Flat:
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
                break;
            default:
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
                break;
        }
        switch (pen.join()) {
            case PenJoin::Bevel:
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
                break;
            case PenJoin::Miter:
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
                break;
            default:
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                break;
        }
        std::vector<double> dashes = dashes_for(pen.style());
        if (!dashes.empty()) {
            double period = 0;
            for (auto& d : dashes) {
                d *= w;
                period += d;
            }
            if (path_length(cr_) / period > kMaxDashes) dashes.clear();
        }
        if (!dashes.empty()) {
            // An opaque background fills the gaps between dashes.
            if (state_.bk_mode == static_cast<std::uint16_t>(BkMode::Opaque)) {
                if (const auto background = ink(state_.bk_colour)) {
                    cairo_set_operator(cr_, background->op);
                    set_source(cr_, background->colour);
                    cairo_stroke_preserve(cr_);
                }
            }
            cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
        }
        cairo_set_operator(cr_, paint->op);
        set_source(cr_, paint->colour);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }

    // The format's 8 x 8 device-pixel hatches, repeated from the target's origin.
    cairo_pattern_t* hatch_pattern(std::uint16_t hatch, Colour colour) const {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_surface_flush(tile);
        unsigned char* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        const std::uint32_t argb = 0xFF000000u | (std::uint32_t{colour.red} << 16) |
                                   (std::uint32_t{colour.green} << 8) | colour.blue;
        if (data != nullptr) {
            for (int y = 0; y < 8; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
                for (int x = 0; x < 8; ++x) {
                    bool on = false;
                    switch (static_cast<HatchStyle>(hatch)) {
                        case HatchStyle::Horizontal:
                            on = y == 7;
                            break;
                        case HatchStyle::Vertical:
                            on = x == 7;
                            break;
                        case HatchStyle::ForwardDiagonal:
                            on = x == y;
                            break;
                        case HatchStyle::BackwardDiagonal:
                            on = x + y == 7;
                            break;
                        case HatchStyle::Cross:
                            on = x == 7 || y == 7;
                            break;
                        case HatchStyle::DiagonalCross:
                            on = x == y || x + y == 7;
                            break;
                    }
                    row[x] = on ? argb : 0u;
                }
            }
        }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        return pattern;
    }

    const Metafile& picture_;
    cairo_t* cr_;
    double width_;
    double height_;
    double budget_;
    double spent_ = 0;
    double max_pen_width_;
    DcState state_;
    std::vector<DcState> saved_;
    std::vector<std::optional<Object>> objects_;  // grows only as objects are made
    std::set<std::uint16_t> free_slots_;          // freed slots below objects_.size()
    const Record* record_ = nullptr;
    PlayResult result_;
};

}  // namespace

PlayResult play(const Metafile& picture, cairo_t* cr, double width, double height,
                const PlayOptions& options) {
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) return {};
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    PlayResult result = Player(picture, cr, width, height, options).run();
    cairo_restore(cr);
    return result;
}

SurfacePtr render(const Metafile& picture, int width, int height, PlayResult* result,
                  const PlayOptions& options) {
    if (width < 1 || height < 1 || width > kMaxRenderSide || height > kMaxRenderSide) {
        throw std::invalid_argument("picture size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is outside 1.." +
                                    std::to_string(kMaxRenderSide));
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot make a picture surface: ") +
                                 cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    cairo_t* cr = cairo_create(surface.get());
    PlayResult played = play(picture, cr, width, height, options);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    if (result != nullptr) *result = std::move(played);
    return surface;
}

}  // namespace forms::metafile
