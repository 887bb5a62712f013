// Plays metafile records onto a painter. The player keeps the device-context state a metafile
// assumes (object table, selected pen/brush/font, window, modes, saved states), maps each
// shape to device coordinates itself, and then fills and strokes in device space so that pens
// stay round and hatch patterns stay pixel-sized under any stretch.
#include "forms/metafile/player.h"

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
#include "forms/metafile/text.h"
#include "forms/typeface/typeface.h"

namespace forms::metafile {

namespace paint = forms::painter;

std::size_t PlayResult::skipped_count() const {
    std::size_t total = 0;
    for (const auto& [function, count] : skipped) total += count;
    return total;
}

namespace {

// Far outside any real picture but well inside the 24.8 fixed-point range of Cairo's paths.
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
// A pattern brush: its bitmap, shared by the table slot and every state that selected it.
struct PatternBrush {
    std::shared_ptr<const Dib> pattern;
};
using Object =
    std::variant<LogPen, LogBrush, LogFont, CreateRegion, PatternBrush, UnsupportedObject>;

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
};

paint::Colour colour_of(Colour c) { return {c.red, c.green, c.blue}; }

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

// One device pixel wide lines sit on pixel centres and even widths on pixel edges, so thin
// outlines come out crisp instead of smeared over two rows.
DPoint snapped(DPoint p, double width) {
    const bool odd = static_cast<long long>(std::lround(width)) % 2 != 0;
    if (odd) return {std::floor(p.x) + 0.5, std::floor(p.y) + 0.5};
    return {std::round(p.x), std::round(p.y)};
}

class Player {
  public:
    Player(const Metafile& picture, paint::Painter& painter, double width, double height,
           const PlayOptions& options)
        : picture_(picture),
          painter_(painter),
          width_(width),
          height_(height),
          options_(options),
          budget_(options.area_budget * width * height),
          max_pen_width_(2 * (width + height) + 16) {
        // Without records saying otherwise, the bounding box of a placeable file fills the
        // target; a plain file's window is the one it sets before drawing, else the box of
        // what it draws; one logical unit per pixel when it draws nothing.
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
        } else if (const auto window = picture_window(picture);
                   window && window->width != 0 && window->height != 0) {
            state_.window_x = window->x;
            state_.window_y = window->y;
            state_.window_width = window->width;
            state_.window_height = window->height;
        }
        mirror_to_the_drawing(picture);
    }

    // A negative extent turns an axis round its origin. Writers that set one often draw on the
    // far side of the origin, meaning that edge to be the picture's (as a viewport origin there
    // would make it); peers show such a picture mirrored rather than blank. So when everything
    // drawn lies on the far side, the window moves over by its extent on that axis.
    void mirror_to_the_drawing(const Metafile& picture) {
        const auto window = picture_window(picture);
        const auto box = drawn_box(picture);
        if (!window || !box) return;
        const auto far_side = [](double origin, double extent, double from, double to) {
            if (extent >= 0) return false;
            const bool inside = to > origin + extent && from < origin;
            const bool beyond = from >= origin && to <= origin - extent;
            return !inside && beyond;
        };
        if (far_side(window->x, window->width, box->x, box->x + box->width)) {
            mirror_x_ = -static_cast<double>(window->width);
        }
        if (far_side(window->y, window->height, box->y, box->y + box->height)) {
            mirror_y_ = -static_cast<double>(window->height);
        }
    }

    PlayResult run() {
        for (const Record& record : picture_.records) {
            if (result_.budget_exhausted) break;
            record_ = &record;
            std::visit([this](const auto& body) { on(body); }, record.body);
            if (const auto failure = painter_.failure()) {
                report(record.offset, "drawing stopped: " + *failure);
                break;
            }
        }
        return std::move(result_);
    }

  private:
    // ---- Shapes ----

    void on(const Polygon& r) {
        if (r.points.size() < 2) return;
        draw(bounds_of(r.points), true, [&](paint::Path& path, bool snap, double w) {
            trace_polygon(path, r.points, snap, w);
        });
    }

    void on(const Polyline& r) {
        if (r.points.size() < 2) return;
        draw(bounds_of(r.points), false, [&](paint::Path& path, bool snap, double w) {
            for (std::size_t i = 0; i < r.points.size(); ++i) {
                const DPoint p = device(r.points[i], snap, w);
                if (i == 0) {
                    path.move_to({p.x, p.y});
                } else {
                    path.line_to({p.x, p.y});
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
        draw(*box, true, [&](paint::Path& path, bool snap, double w) {
            for (const auto& polygon : r.polygons) trace_polygon(path, polygon, snap, w);
        });
    }

    void on(const Rectangle& r) {
        draw(bounds_of(r.box), true, [&](paint::Path& path, bool snap, double w) {
            const Box b = device_box(r.box, snap, w);
            path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        });
    }

    void on(const RoundRect& r) {
        draw(bounds_of(r.box), true, [&](paint::Path& path, bool snap, double w) {
            const Box b = device_box(r.box, snap, w);
            const double rx = std::min(std::abs(r.corner.width * x_scale()) / 2, (b.x1 - b.x0) / 2);
            const double ry =
                std::min(std::abs(r.corner.height * y_scale()) / 2, (b.y1 - b.y0) / 2);
            if (rx < 1e-3 || ry < 1e-3) {
                path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                return;
            }
            path.new_sub_path();
            path.arc({b.x1 - rx, b.y0 + ry}, rx, ry, -kPi / 2, 0);
            path.arc({b.x1 - rx, b.y1 - ry}, rx, ry, 0, kPi / 2);
            path.arc({b.x0 + rx, b.y1 - ry}, rx, ry, kPi / 2, kPi);
            path.arc({b.x0 + rx, b.y0 + ry}, rx, ry, kPi, 3 * kPi / 2);
            path.close();
        });
    }

    void on(const Ellipse& r) {
        draw(bounds_of(r.box), true, [&](paint::Path& path, bool snap, double w) {
            const Box b = device_box(r.box, snap, w);
            const double rx = (b.x1 - b.x0) / 2;
            const double ry = (b.y1 - b.y0) / 2;
            if (rx < 1e-3 || ry < 1e-3) {
                path.move_to({b.x0, b.y0});
                path.line_to({b.x1, b.y1});
                return;
            }
            path.new_sub_path();
            path.arc({b.x0 + rx, b.y0 + ry}, rx, ry, 0, 2 * kPi);
            path.close();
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
        draw(bounds_of(line), false, [&](paint::Path& path, bool snap, double w) {
            const DPoint a = device(line[0], snap, w);
            const DPoint b = device(line[1], snap, w);
            path.move_to({a.x, a.y});
            path.line_to({b.x, b.y});
        });
    }

    void on(const SetPixel& r) {
        const DPoint p = device(r.point.x, r.point.y);
        const double x = std::floor(p.x);
        const double y = std::floor(p.y);
        if (!charge(Box{x, y, x + 1, y + 1})) return;
        paint::Path pixel;
        pixel.rectangle(x, y, 1, 1);
        clipped([&] {
            painter_.fill(pixel, paint::FillRule::Winding,
                          paint::Brush{.ink = {colour_of(r.colour)}});
        });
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

    void on(const CreatePatternBrush& r) {
        if (r.pattern.palette_indices) {
            report(record_->offset, "the pattern's colours are palette indices, drawn as greys");
        }
        create(PatternBrush{std::make_shared<const Dib>(r.pattern)});
    }

    // ---- Bitmaps ----

    void on(const BitmapRecord& r) {
        const auto op = bitmap_ink(r.raster_op);
        if (!op) {
            report(record_->offset, "raster operation " + hex(r.raster_op) + " is drawn as " +
                                        (r.bitmap ? "SRCCOPY" : "PATCOPY"));
        }
        const BitmapInk ink =
            op.value_or(BitmapInk{r.bitmap ? BitmapInk::Source::Bitmap : BitmapInk::Source::Brush});
        if (ink.source == BitmapInk::Source::Nothing) return;
        // The destination in device pixels, its sides signed: a negative one mirrors.
        const DPoint a = device(r.dest.x, r.dest.y);
        const DPoint b = device(static_cast<double>(r.dest.x) + r.dest_size.width,
                                static_cast<double>(r.dest.y) + r.dest_size.height);
        const Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                      std::max(a.y, b.y)};
        if (!charge(box)) return;
        paint::Path area;
        area.rectangle(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        if (ink.source != BitmapInk::Source::Bitmap) {
            clipped([&] {
                if (ink.source == BitmapInk::Source::Brush) {
                    fill([&](paint::Path& path, bool, double) { path = area; }, box);
                    return;
                }
                const paint::Colour c = ink.source == BitmapInk::Source::Black
                                            ? paint::Colour{0, 0, 0}
                                            : paint::Colour{255, 255, 255};
                painter_.fill(area, paint::FillRule::Winding,
                              paint::Brush{.ink = paint::Ink{c, ink.blend}});
            });
            return;
        }
        if (!r.bitmap) {
            report(record_->offset, "the operation needs a bitmap and the record has none");
            return;
        }
        if (r.bitmap->palette_indices) {
            report(record_->offset, "the bitmap's colours are palette indices, drawn as greys");
        }
        const Dib& dib = *r.bitmap;
        const int sw = std::abs(r.source_size.width);
        const int sh = std::abs(r.source_size.height);
        if (!told_outside_ && (r.source.x < 0 || r.source.y < 0 || r.source.x + sw > dib.width ||
                               r.source.y + sh > dib.height)) {
            told_outside_ = true;
            report(record_->offset,
                   "the source rectangle of " + std::to_string(sw) + " x " + std::to_string(sh) +
                       " at (" + std::to_string(r.source.x) + ", " + std::to_string(r.source.y) +
                       ") reaches outside the bitmap of " + std::to_string(dib.width) + " x " +
                       std::to_string(dib.height) + "; it is black there");
        }
        const auto sampled = sample(dib, r.source, r.source_size, a, b);
        if (!sampled) return;
        if (!charge_reads(sampled->reads)) return;
        clipped([&] {
            if (!painter_.image(paint::Image{sampled->width, sampled->height, sampled->pixels},
                                sampled->x, sampled->y, sampled->device_width,
                                sampled->device_height, ink.blend)) {
                skip(record_->function);
                if (!told_no_images_) report(record_->offset, "the painter draws no images");
                told_no_images_ = true;
            }
        });
    }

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
    static std::optional<Axis> axis(int start, int length, double a, double b, double limit) {
        const int n = std::abs(length);
        if (n == 0 || !(a != b)) return std::nullopt;
        const double lo = std::max(std::min(a, b), 0.0);
        const double hi = std::min(std::max(a, b), limit);
        if (!(hi > lo)) return std::nullopt;
        const double scale = (b - a) / n;  // device pixels a source pixel, signed
        const auto source_at = [&](double x) { return (x - a) / scale; };
        Axis out;
        if (std::abs(scale) >= 1) {
            const double u0 = std::min(source_at(lo), source_at(hi));
            const double u1 = std::max(source_at(lo), source_at(hi));
            const int j0 = std::clamp(static_cast<int>(std::floor(u0)), 0, n);
            const int j1 = std::clamp(static_cast<int>(std::ceil(u1)), 0, n);
            if (j1 <= j0) return std::nullopt;
            const double x0 = a + scale * j0;
            const double x1 = a + scale * j1;
            out.from = std::min(x0, x1);
            out.to = std::max(x0, x1);
            for (int k = 0; k < j1 - j0; ++k) {
                out.first.push_back(start + (scale > 0 ? j0 + k : j1 - 1 - k));
                out.count.push_back(1);
            }
            return out;
        }
        const int columns = std::max(1, static_cast<int>(std::ceil(hi - lo - 1e-9)));
        out.from = lo;
        out.to = hi;
        for (int k = 0; k < columns; ++k) {
            const double x0 = lo + (hi - lo) * k / columns;
            const double x1 = lo + (hi - lo) * (k + 1) / columns;
            const double u0 = std::clamp(std::min(source_at(x0), source_at(x1)), 0.0, double(n));
            const double u1 = std::clamp(std::max(source_at(x0), source_at(x1)), 0.0, double(n));
            const int j0 = std::min(static_cast<int>(std::floor(u0)), n - 1);
            const int j1 = std::max(static_cast<int>(std::ceil(u1)), j0 + 1);
            out.first.push_back(start + j0);
            out.count.push_back(j1 - j0);
        }
        return out;
    }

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
    std::optional<Sampled> sample(const Dib& dib, Point at, Size size, DPoint a, DPoint b) const {
        const int h = std::abs(size.height);
        const int top = dib.bottom_up ? dib.height - at.y - h : at.y;
        const auto columns = axis(at.x, size.width, a.x, b.x, width_);
        const auto rows = axis(top, size.height, a.y, b.y, height_);
        if (!columns || !rows) return std::nullopt;
        Sampled out;
        out.width = static_cast<int>(columns->first.size());
        out.height = static_cast<int>(rows->first.size());
        out.x = columns->from;
        out.y = rows->from;
        out.device_width = columns->to - columns->from;
        out.device_height = rows->to - rows->from;
        out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
        const auto mode = state_.stretch_mode;
        const int most = mode == StretchMode::ColorOnColor ? 1 : kMostSamples;
        const auto picks = [most](int first, int count, std::array<int, kMostSamples>& into) {
            const int n = std::min(count, most);
            for (int i = 0; i < n; ++i) into[i] = first + (count * (2 * i + 1)) / (2 * n);
            return n;
        };
        const auto at_pixel = [&](int x, int y) -> std::uint32_t {
            if (x < 0 || x >= dib.width || y < 0 || y >= dib.height) return 0xFF000000u;
            return dib.pixels[static_cast<std::size_t>(y) * dib.width + x];
        };
        std::array<int, kMostSamples> xs{}, ys{};
        for (int row = 0; row < out.height; ++row) {
            const int ny = picks(rows->first[row], rows->count[row], ys);
            for (int column = 0; column < out.width; ++column) {
                const int nx = picks(columns->first[column], columns->count[column], xs);
                std::uint32_t both = 0xFFFFFFFFu, either = 0;
                std::uint32_t red = 0, green = 0, blue = 0;
                for (int j = 0; j < ny; ++j) {
                    for (int i = 0; i < nx; ++i) {
                        const std::uint32_t p = at_pixel(xs[i], ys[j]);
                        both &= p;
                        either |= p;
                        red += (p >> 16) & 0xFF;
                        green += (p >> 8) & 0xFF;
                        blue += p & 0xFF;
                    }
                }
                const auto n = static_cast<std::uint32_t>(nx * ny);
                out.reads += n;
                std::uint32_t pixel = 0;
                switch (mode) {
                    case StretchMode::BlackOnWhite:
                        pixel = both;
                        break;
                    case StretchMode::WhiteOnBlack:
                        pixel = either;
                        break;
                    default:  // an average; one sample under colour-on-colour
                        pixel = 0xFF000000u | ((red / n) << 16) | ((green / n) << 8) | (blue / n);
                        break;
                }
                out.pixels[static_cast<std::size_t>(row) * out.width + column] = pixel;
            }
        }
        return out;
    }

    static std::string hex(std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
        return text;
    }

    void on(const SelectObject& r) {
        if (!valid_slot(r.index, "select")) return;
        std::visit(
            [&](const auto& object) {
                using T = std::decay_t<decltype(object)>;
                if constexpr (std::is_same_v<T, LogPen>) {
                    state_.pen = object;
                } else if constexpr (std::is_same_v<T, LogBrush>) {
                    state_.brush = object;
                    state_.pattern.reset();
                } else if constexpr (std::is_same_v<T, PatternBrush>) {
                    state_.brush =
                        LogBrush{static_cast<std::uint16_t>(BrushStyle::DibPattern), Colour{}, 0};
                    state_.pattern = object.pattern;
                } else if constexpr (std::is_same_v<T, LogFont>) {
                    state_.font = object;
                } else if constexpr (std::is_same_v<T, CreateRegion>) {
                    select_clip(object);
                } else {
                    report(record_->offset, "object " + std::to_string(r.index) + " (made by " +
                                                record_name(object.function) +
                                                ") cannot be selected; it is not drawn");
                }
            },
            *objects_[r.index]);
    }

    void on(const CreateRegion& r) { create(r); }

    // ---- Text ----

    void on(const SetTextAlign& r) { state_.text_align = r.mode; }
    void on(const SetTextCharExtra& r) { state_.char_extra = r.extra; }
    void on(const SetTextJustification& r) {
        state_.break_extra = r.break_extra;
        state_.break_count = r.break_count;
    }

    void on(const TextOut& r) { text(r.origin, r.bytes, {}, 0, std::nullopt); }
    void on(const ExtTextOut& r) { text(r.origin, r.bytes, r.advances, r.options, r.rect); }

    // The selected font as the painter's: the face through the stand-in table, the height in
    // pixels of the em (a positive height is the cell's, ascent and descent together).
    std::optional<paint::Font> font_for(const LogFont& f) {
        paint::Font font;
        font.family = typeface::installed_family(f.face_name.empty() ? "Arial" : f.face_name);
        font.weight = f.weight == 0 ? 400 : std::clamp<int>(f.weight, 1, 1000);
        font.italic = f.italic != 0;
        font.underline = f.underline != 0;
        font.strike_out = f.strike_out != 0;
        const double scale = std::abs(y_scale());
        constexpr double kDefaultEm = 16;  // a height of 0: the face's usual size on screen
        if (f.height == 0) {
            font.size = kDefaultEm;
        } else if (f.height < 0) {
            font.size = -static_cast<double>(f.height) * scale;
        } else {
            font.size = kDefaultEm;
            const auto cell = painter_.measure("X", font);
            if (!cell || cell->ascent + cell->descent <= 0)
                return cell ? std::optional(font) : std::nullopt;
            font.size = f.height * scale * kDefaultEm / (cell->ascent + cell->descent);
        }
        font.size = std::min(font.size, 4 * (width_ + height_) + 64);
        if (f.width > 0) {
            // The width is the average character's; the face's own average is its letters'.
            constexpr std::string_view kLetters =
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
            if (const auto letters = painter_.measure(kLetters, font);
                letters && letters->width > 0) {
                const double average = letters->width / kLetters.size();
                font.stretch = std::clamp(f.width * std::abs(x_scale()) / average, 0.05, 20.0);
            }
        }
        return font;
    }

    void text(Point origin, const std::vector<std::uint8_t>& bytes,
              const std::vector<std::int16_t>& dx, std::uint16_t options,
              const std::optional<Rect>& rect) {
        if (!options_.draw_text) {
            skip(record_->function);
            return;
        }
        const LogFont logical = state_.font.value_or(LogFont{});
        const auto font = font_for(logical);
        if (!font || !painter_.measure("", *font)) {
            skip(record_->function);
            if (!told_no_text_) report(record_->offset, "the painter draws no text; skipped");
            told_no_text_ = true;
            return;
        }
        // A line longer than any screen shows is cut, so that a hostile one costs no more.
        constexpr std::size_t kMaxTextBytes = 4096;
        if (bytes.size() > kMaxTextBytes) {
            report(record_->offset, "a text of " + std::to_string(bytes.size()) +
                                        " bytes is drawn to its first " +
                                        std::to_string(kMaxTextBytes));
        }
        const DecodedText decoded = decode_text(
            std::span(bytes).first(std::min(bytes.size(), kMaxTextBytes)), logical.char_set);
        if (!decoded.known_set && !told_charset_.contains(logical.char_set)) {
            told_charset_.insert(logical.char_set);
            report(record_->offset, "character set " + std::to_string(logical.char_set) +
                                        " is read as Windows-1252");
        }
        std::string utf8;
        for (const auto& c : decoded.chars) utf8 += c.utf8;
        const auto extent = painter_.measure(utf8, *font);
        if (!extent) return;

        // Advances along the baseline in pixels: the record's, else the face's with the extra
        // spacing and the justification's share at each space.
        const double sx = std::abs(x_scale());
        std::vector<double> advances;
        const bool spaced =
            state_.char_extra != 0 || (state_.break_count > 0 && state_.break_extra != 0);
        if (!dx.empty()) {
            for (const auto& c : decoded.chars) {
                double advance = 0;
                for (std::size_t k = c.first; k < c.first + c.length && k < dx.size(); ++k)
                    advance += dx[k];
                advances.push_back(advance * sx);
            }
        } else if (spaced) {
            const double per_break =
                state_.break_count > 0 ? state_.break_extra / state_.break_count : 0;
            std::map<std::string, double> widths;  // each character measured once
            for (const auto& c : decoded.chars) {
                auto [width, fresh] = widths.try_emplace(c.utf8, 0.0);
                if (fresh) {
                    const auto one = painter_.measure(c.utf8, *font);
                    width->second = one ? one->width : 0;
                }
                double advance = width->second + state_.char_extra * sx;
                if (c.utf8 == " ") advance += per_break * sx;
                advances.push_back(advance);
            }
        }
        double width = extent->width;
        if (!advances.empty()) {
            width = 0;
            for (const double a : advances) width += a;
        }

        // The reference point, and the baseline's start from it as the alignment says.
        const bool update_cp = (state_.text_align & kAlignUpdateCp) != 0;
        const DPoint reference =
            update_cp ? device(state_.position_x, state_.position_y) : device(origin.x, origin.y);
        const double angle = logical.escapement / 10.0 * kPi / 180;
        const DPoint along{std::cos(angle), -std::sin(angle)};
        const DPoint down{std::sin(angle), std::cos(angle)};
        double shift = 0;
        switch (state_.text_align & kAlignHorizontal) {
            case kAlignRight:
                shift = -width;
                break;
            case kAlignCentre:
                shift = -width / 2;
                break;
            default:
                break;
        }
        double drop = 0;
        switch (state_.text_align & kAlignVertical) {
            case kAlignBaseline:
                break;
            case kAlignBottom:
                drop = -extent->descent;
                break;
            default:
                drop = extent->ascent;
                break;
        }
        const DPoint start{reference.x + along.x * shift + down.x * drop,
                           reference.y + along.y * shift + down.y * drop};
        if (update_cp && sx > 0) {
            // The current position moves to the text's end, unless the text is right-aligned.
            if ((state_.text_align & kAlignHorizontal) != kAlignRight &&
                (state_.text_align & kAlignHorizontal) != kAlignCentre) {
                state_.position_x += along.x * width / sx;
                state_.position_y += along.y * width / std::abs(y_scale());
            }
        }

        // The box the text covers, corners in turn, for the budget and the background.
        const auto corner = [&](double a, double d) {
            return DPoint{start.x + along.x * a + down.x * d, start.y + along.y * a + down.y * d};
        };
        const std::array corners{corner(0, -extent->ascent), corner(width, -extent->ascent),
                                 corner(width, extent->descent), corner(0, extent->descent)};
        Box box{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
        for (const DPoint p : corners) {
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                   std::max(box.y1, p.y)};
        }
        const std::optional<Box> rect_box = rect ? std::optional(bounds_of(*rect)) : std::nullopt;
        if (!charge(rect_box && (options & kTextOpaque) ? *rect_box : box)) return;

        clipped([&] {
            const paint::Ink background{colour_of(state_.bk_colour)};
            if (rect_box && (options & kTextOpaque) != 0) {
                paint::Path path;
                path.rectangle(rect_box->x0, rect_box->y0, rect_box->x1 - rect_box->x0,
                               rect_box->y1 - rect_box->y0);
                painter_.fill(path, paint::FillRule::Winding, paint::Brush{.ink = background});
            }
            if (rect_box && (options & kTextClipped) != 0) {
                painter_.save();
                paint::Path path;
                path.rectangle(rect_box->x0, rect_box->y0, rect_box->x1 - rect_box->x0,
                               rect_box->y1 - rect_box->y0);
                painter_.clip(path, paint::FillRule::Winding);
            }
            if (state_.bk_mode == static_cast<std::uint16_t>(BkMode::Opaque) && width > 0) {
                paint::Path path;
                path.move_to({corners[0].x, corners[0].y});
                for (std::size_t i = 1; i < corners.size(); ++i)
                    path.line_to({corners[i].x, corners[i].y});
                path.close();
                painter_.fill(path, paint::FillRule::Winding, paint::Brush{.ink = background});
            }
            painter_.text(paint::Text{utf8, {start.x, start.y}, angle, advances}, *font,
                          paint::Ink{colour_of(state_.text_colour)});
            if (rect_box && (options & kTextClipped) != 0) painter_.restore();
        });
    }

    // ---- Clipping ----

    void on(const IntersectClipRect& r) {
        state_.clip.push_back(ClipStep{false, {bounds_of(r.box)}});
    }

    void on(const ExcludeClipRect& r) { state_.clip.push_back(ClipStep{true, {bounds_of(r.box)}}); }

    void on(const OffsetClipRgn& r) {
        const double dx = r.dx * x_scale();
        const double dy = r.dy * y_scale();
        for (auto& step : state_.clip) {
            for (auto& b : step.boxes) b = Box{b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
        }
    }

    void on(const SelectClipRegion& r) {
        if (!valid_slot(r.index, "select")) return;
        if (const auto* region = std::get_if<CreateRegion>(&*objects_[r.index])) {
            select_clip(*region);
        } else {
            report(record_->offset,
                   "object " + std::to_string(r.index) + " is not a region; the clip is kept");
        }
    }

    // The clip becomes the region, in the device pixels of the current window.
    void select_clip(const CreateRegion& region) {
        ClipStep step;
        for (const Rect& rect : region.rects) step.boxes.push_back(bounds_of(rect));
        state_.clip.assign(1, std::move(step));
    }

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

    void on(const OffsetViewportOrg& r) {
        state_.viewport_x += r.dx;
        state_.viewport_y += r.dy;
    }

    void on(const ScaleViewportExt& r) {
        if (r.x_denom == 0 || r.y_denom == 0) {
            report(record_->offset, "viewport extent scale with a zero denominator is ignored");
            return;
        }
        state_.viewport_width = std::trunc(state_.viewport_width * r.x_num / r.x_denom);
        state_.viewport_height = std::trunc(state_.viewport_height * r.y_num / r.y_denom);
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

    void on(const SetStretchBltMode& r) {
        if (r.mode < 1 || r.mode > 4) {
            report(record_->offset, "unknown stretch mode " + std::to_string(r.mode));
            return;
        }
        state_.stretch_mode = static_cast<StretchMode>(r.mode);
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
        if (approximated_as_copy(static_cast<Rop2>(r.mode))) {
            report(record_->offset,
                   "drawing mode " + std::to_string(r.mode) + " is drawn as R2_COPYPEN");
        }
        state_.rop2 = static_cast<Rop2>(r.mode);  // checked to be one of the sixteen above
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
        return {clamp_coordinate((x - state_.window_x - mirror_x_) * x_scale()),
                clamp_coordinate((y - state_.window_y - mirror_y_) * y_scale())};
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

    void trace_polygon(paint::Path& path, const std::vector<Point>& points, bool snap, double w) {
        if (points.empty()) return;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const DPoint p = device(points[i], snap, w);
            if (i == 0) {
                path.move_to({p.x, p.y});
            } else {
                path.line_to({p.x, p.y});
            }
        }
        path.close();
    }

    void arc(const Rect& rect, Point start, Point end, ArcKind kind) {
        draw(bounds_of(rect), kind != ArcKind::Open, [&](paint::Path& path, bool snap, double w) {
            const Box b = device_box(rect, snap, w);
            const DPoint s = device(start.x, start.y);
            const DPoint e = device(end.x, end.y);
            const double cx = (b.x0 + b.x1) / 2;
            const double cy = (b.y0 + b.y1) / 2;
            const double rx = (b.x1 - b.x0) / 2;
            const double ry = (b.y1 - b.y0) / 2;
            if (rx < 1e-3 || ry < 1e-3) {
                path.move_to({b.x0, b.y0});
                path.line_to({b.x1, b.y1});
                return;
            }
            const double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
            double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
            // Counter-clockwise in logical space; a mirrored mapping turns that round.
            const bool counter_clockwise_on_screen = x_scale() * y_scale() > 0;
            if (a1 == a0) a1 = counter_clockwise_on_screen ? a0 - 2 * kPi : a0 + 2 * kPi;
            if (kind == ArcKind::Pie) {
                path.move_to({cx, cy});
            } else {
                path.new_sub_path();
            }
            path.arc({cx, cy}, rx, ry, a0, a1,
                     counter_clockwise_on_screen ? paint::Path::Turn::Anticlockwise
                                                 : paint::Path::Turn::Clockwise);
            if (kind != ArcKind::Open) path.close();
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

    // Counts source pixels read against the same budget, kReadsPerPixel of them as one pixel
    // painted.
    bool charge_reads(std::uint64_t reads) {
        spent_ += static_cast<double>(reads) / kReadsPerPixel;
        if (spent_ > budget_) {
            result_.budget_exhausted = true;
            report(record_->offset,
                   "drawing stopped: the picture paints more than its area allows");
            return false;
        }
        return true;
    }

    std::optional<paint::Ink> ink(Colour c) const { return ink_for(state_.rop2, colour_of(c)); }

    template <typename Trace>
    void draw(Box box, bool closed, Trace&& trace) {
        const bool stroked = state_.pen.style() != PenStyle::Null;
        if (!charge(box, stroked ? pen_width() / 2 : 0)) return;
        clipped([&] {
            if (closed) fill(trace, box);
            if (stroked) stroke(trace);
        });
    }

    static paint::Hatch hatch_of(HatchStyle style) {
        switch (style) {
            case HatchStyle::Horizontal:
                return paint::Hatch::Horizontal;
            case HatchStyle::Vertical:
                return paint::Hatch::Vertical;
            case HatchStyle::ForwardDiagonal:
                return paint::Hatch::ForwardDiagonal;
            case HatchStyle::BackwardDiagonal:
                return paint::Hatch::BackwardDiagonal;
            case HatchStyle::Cross:
                return paint::Hatch::Cross;
            case HatchStyle::DiagonalCross:
                break;
        }
        return paint::Hatch::DiagonalCross;
    }

    // The pattern repeated from the device origin over the visible part of `box`, one bitmap
    // pixel a device pixel, inside the path.
    void fill_pattern(const paint::Path& path, paint::FillRule rule, Box box) {
        const Dib& dib = *state_.pattern;
        const double x0 = std::floor(std::max(box.x0, 0.0));
        const double y0 = std::floor(std::max(box.y0, 0.0));
        const double x1 = std::ceil(std::min(box.x1, width_));
        const double y1 = std::ceil(std::min(box.y1, height_));
        if (!(x1 > x0 && y1 > y0) || dib.width <= 0 || dib.height <= 0) return;
        const int w = static_cast<int>(x1 - x0);
        const int h = static_cast<int>(y1 - y0);
        std::vector<std::uint32_t> tiled(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const int sy = (static_cast<int>(y0) + y) % dib.height;
            for (int x = 0; x < w; ++x) {
                const int sx = (static_cast<int>(x0) + x) % dib.width;
                tiled[static_cast<std::size_t>(y) * w + x] =
                    dib.pixels[static_cast<std::size_t>(sy) * dib.width + sx];
            }
        }
        painter_.save();
        painter_.clip(path, rule);
        if (!painter_.image(paint::Image{w, h, tiled}, x0, y0, w, h, paint::Blend::Over)) {
            if (!told_no_images_) report(record_->offset, "the painter draws no images");
            told_no_images_ = true;
        }
        painter_.restore();
    }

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
        painter_.fill(path,
                      state_.fill_mode == static_cast<std::uint16_t>(PolyFillMode::Winding)
                          ? paint::FillRule::Winding
                          : paint::FillRule::EvenOdd,
                      fill);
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
    double mirror_x_ = 0;  // see mirror_to_the_drawing
    double mirror_y_ = 0;
    double budget_;
    double spent_ = 0;
    bool told_no_text_ = false;
    bool told_no_images_ = false;
    bool told_outside_ = false;
    std::set<std::uint8_t> told_charset_;
    double max_pen_width_;
    DcState state_;
    std::vector<DcState> saved_;
    std::vector<std::optional<Object>> objects_;  // grows only as objects are made
    std::set<std::uint16_t> free_slots_;          // freed slots below objects_.size()
    const Record* record_ = nullptr;
    PlayResult result_;
};

}  // namespace

PlayResult play(const Metafile& picture, paint::Painter& painter, double width, double height,
                const PlayOptions& options) {
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) return {};
    painter.save();
    paint::Path target;
    target.rectangle(0, 0, width, height);
    painter.clip(target, paint::FillRule::Winding);
    PlayResult result = Player(picture, painter, width, height, options).run();
    painter.restore();
    return result;
}

}  // namespace forms::metafile
