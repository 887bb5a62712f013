// Plays metafile records onto a painter. The player keeps the device-context state a metafile
// assumes (object table, selected pen/brush/font, window, modes, saved states), maps each
// shape to device coordinates itself, and then fills and strokes in device space so that pens
// stay round and hatch patterns stay pixel-sized under any stretch.
#include "forms/metafile/player.h"

#include <cmath>

#include "player_state.h"

namespace forms::metafile {

namespace playback {

// With the default options a 100 by 50 target gets a budget of 128 * 100 * 50 = 640000 painted
// pixels, and pens of at most 2 * 150 + 16 = 316 pixels. The body settles the starting window and
// the frame before run() plays a record.
Player::Player(const Metafile& picture, paint::Painter& painter, double width, double height,
               const PlayOptions& options)
    : picture_(picture),
      painter_(painter),
      width_(width),
      height_(height),
      options_(options),
      measure_(text_measure(painter)),
      default_font_height_(default_font_height(picture)),
      budget_(options.area_budget * width * height),
      max_pen_width_(2 * (width + height) + 16) {
    // Without records saying otherwise, the bounding box of a placeable file fills the
    // target; a plain file's window is the one it sets before drawing, else the box of
    // what it draws; one logical unit per pixel when it draws nothing.
    state_.window_width = width;
    state_.window_height = height;
    // Once: without a window the records set, it measures every text the file draws.
    const auto window = picture_window(picture, measure_);
    // The placeable box wins over the window found from the records. Its edges are kept as they
    // stand, so a right edge below the left one gives a negative extent; 100 to 1100 gives origin
    // 100 and extent 1000.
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
    } else if (window && window->width != 0 && window->height != 0) {
        state_.window_x = window->x;
        state_.window_y = window->y;
        state_.window_width = window->width;
        state_.window_height = window->height;
    }
    mirror_to_the_drawing(picture, window);
    // Needs the window chosen above, since it starts from a copy of state_ and applies the opening
    // records to that.
    frame_viewport(picture);
}

// Applies the records ahead of the first drawing one to a scratch copy of the state, then derives
// frame_ from it. Only the viewport extent is written back to state_, because run() plays the same
// records again from the beginning. The branches follow the on() handlers of those records, so a
// change to a mapping rule belongs in both places.
void Player::frame_viewport(const Metafile& picture) {
    // The state the records set before they first draw: the window and viewport they map by.
    DcState first = state_;
    bool viewport_set = false;
    for (const Record& record : picture.records) {
        if (is_drawing(record.body)) break;
        std::visit(
            [&](const auto& body) {
                using T = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<T, SetMapMode>) {
                    first.map_mode = body.mode;
                } else if constexpr (std::is_same_v<T, SetWindowOrg>) {
                    first.window_x = body.origin.x;
                    first.window_y = body.origin.y;
                } else if constexpr (std::is_same_v<T, OffsetWindowOrg>) {
                    first.window_x += body.dx;
                    first.window_y += body.dy;
                } else if constexpr (std::is_same_v<T, SetWindowExt>) {
                    if (body.extent.width != 0 && body.extent.height != 0) {
                        first.window_width = body.extent.width;
                        first.window_height = body.extent.height;
                    }
                } else if constexpr (std::is_same_v<T, ScaleWindowExt>) {
                    if (body.x_denom != 0 && body.y_denom != 0 && body.x_num != 0 &&
                        body.y_num != 0) {
                        first.window_width =
                            std::trunc(first.window_width * body.x_num / body.x_denom);
                        first.window_height =
                            std::trunc(first.window_height * body.y_num / body.y_denom);
                    }
                } else if constexpr (std::is_same_v<T, SetViewportOrg>) {
                    first.viewport_x = body.origin.x;
                    first.viewport_y = body.origin.y;
                } else if constexpr (std::is_same_v<T, OffsetViewportOrg>) {
                    first.viewport_x += body.dx;
                    first.viewport_y += body.dy;
                } else if constexpr (std::is_same_v<T, SetViewportExt>) {
                    if (body.extent.width != 0 && body.extent.height != 0) {
                        first.viewport_width = body.extent.width;
                        first.viewport_height = body.extent.height;
                        viewport_set = true;
                    }
                } else if constexpr (std::is_same_v<T, ScaleViewportExt>) {
                    if (body.x_denom != 0 && body.y_denom != 0 && body.x_num != 0 &&
                        body.y_num != 0) {
                        first.viewport_width =
                            std::trunc(first.viewport_width * body.x_num / body.x_denom);
                        first.viewport_height =
                            std::trunc(first.viewport_height * body.y_num / body.y_denom);
                    }
                }
            },
            record.body);
    }
    if (first.window_width == 0 || first.window_height == 0) return;
    // Until a record sets one, the viewport is the window's size in device units, so that the
    // window alone decides the mapping, as it did before viewports counted.
    state_.viewport_width = std::abs(first.window_width);
    state_.viewport_height = std::abs(first.window_height);
    if (!viewport_set) {
        first.viewport_width = state_.viewport_width;
        first.viewport_height = state_.viewport_height;
    }
    // The device rectangle that the window covers when the records begin to draw is what the
    // target shows; a negative viewport extent mirrors it there.
    std::swap(state_, first);
    // A provisional frame: in the modes with a fixed viewport, viewport_extent() returns the size
    // of frame_ itself, so the window's size has to be there before the call.
    frame_ = Box{0, 0, std::abs(state_.window_width), std::abs(state_.window_height)};
    const DPoint extent = viewport_extent();
    // viewport_extent() can read the collected state only through state_; this puts the starting
    // state back for run().
    std::swap(state_, first);
    // The lower edge is taken whichever way the extent points: origin 100 with extent -100 frames
    // 0 to 100. The floor of 1e-9 on the size keeps the divisions in x_scale(), y_scale() and
    // device() away from zero.
    frame_.x0 = std::min(first.viewport_x, first.viewport_x + extent.x);
    frame_.y0 = std::min(first.viewport_y, first.viewport_y + extent.y);
    frame_.x1 = frame_.x0 + std::max(std::abs(extent.x), 1e-9);
    frame_.y1 = frame_.y0 + std::max(std::abs(extent.y), 1e-9);
}

// Worked out anew from state_ at each call, so that a change of mode or extent between two shapes
// counts at once. The sign is kept, as a negative side mirrors its axis.
DPoint Player::viewport_extent() const {
    const auto mode = static_cast<MapMode>(state_.map_mode);
    const double vw = state_.viewport_width;
    const double vh = state_.viewport_height;
    if (mode == MapMode::Anisotropic || (mode == MapMode::Isotropic && (vw == 0 || vh == 0))) {
        return {vw, vh};
    }
    if (mode == MapMode::Isotropic) {
        // One logical unit is as long on both axes: the larger scale is cut to the smaller.
        const double sx = std::abs(vw / state_.window_width);
        const double sy = std::abs(vh / state_.window_height);
        // A window of 200 by 100 in a viewport of 100 by 100 has scales 0.5 and 1; the smaller
        // gives 100 by 50. copysign keeps the viewport's sign, while the window's own comes in
        // when the scales divide by it.
        const double s = std::min(sx, sy);
        return {std::copysign(s * std::abs(state_.window_width), vw),
                std::copysign(s * std::abs(state_.window_height), vh)};
    }
    // The other modes fix the viewport's extent; the window alone scales the picture here.
    return {frame_.x1 - frame_.x0, frame_.y1 - frame_.y0};
}

// Sets mirror_x_ and mirror_y_, which device() takes off each logical coordinate. The axes are
// judged apart, and one keeps its mapping when the drawing overlaps its window or reaches further
// than the mirrored window.
void Player::mirror_to_the_drawing(const Metafile& picture, const std::optional<Window>& window) {
    // Only a negative extent can need it: measuring every text of a file is not free.
    if (!window || (window->width >= 0 && window->height >= 0)) return;
    const auto box = drawn_box(picture, measure_);
    if (!box) return;
    const auto far_side = [](double origin, double extent, double from, double to) {
        if (extent >= 0) return false;
        // Origin 0 and extent -100 cover -100 to 0. A drawing from 10 to 90 misses that span and
        // fits in 0 to 100, so it is on the far side; one from -50 to 50 overlaps the window and
        // is not.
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

// Feeds the records in file order to the on() overloads. record_ is set first because report() and
// the handlers take the record's name and offset from it. The budget is tested before each record,
// so nothing is played after the one that overran it. The result is moved out at the end, so one
// Player serves one run.
PlayResult Player::run() {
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

// The bounds come from unsnapped points, while the trace maps them again with the snap flag and
// pen width that draw() hands it. Fewer than two points make no edge.
void Player::on(const Polygon& r) {
    if (r.points.size() < 2) return;
    draw(bounds_of(r.points), true,
         [&](paint::Path& path, bool snap, double w) { trace_polygon(path, r.points, snap, w); });
}

void Player::on(const Polyline& r) {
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

// All polygons go into one path, so the fill rule sees them together and an inner one can cut a
// hole in an outer. Empty ones are kept out of the box, since bounds_of() would return an
// inside-out box for them.
void Player::on(const PolyPolygon& r) {
    std::optional<Box> box;
    for (const auto& polygon : r.polygons) {
        if (polygon.empty()) continue;
        const Box b = bounds_of(polygon);
        box = box ? united(*box, b) : b;
    }
    if (!box) return;
    draw(*box, true, [&](paint::Path& path, bool snap, double w) {
        for (const auto& polygon : r.polygons) trace_polygon(path, polygon, snap, w);
    });
}

void Player::on(const Rectangle& r) {
    draw(bounds_of(r.box), true, [&](paint::Path& path, bool snap, double w) {
        const Box b = device_box(r.box, snap, w);
        path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    });
}

void Player::on(const RoundRect& r) {
    draw(bounds_of(r.box), true, [&](paint::Path& path, bool snap, double w) {
        const Box b = device_box(r.box, snap, w);
        // The corner size is that of a full ellipse, hence the halving, and a radius stops at half
        // the box so that opposite corners do not cross. A corner width of 20 at a scale of 3 asks
        // for 30, but a box 40 wide allows 20.
        const double rx = std::min(std::abs(r.corner.width * x_scale()) / 2, (b.x1 - b.x0) / 2);
        const double ry = std::min(std::abs(r.corner.height * y_scale()) / 2, (b.y1 - b.y0) / 2);
        if (rx < 1e-3 || ry < 1e-3) {
            path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            return;
        }
        // The corners run clockwise on the screen from the top right. The straight sides come from
        // each arc being joined to the end of the one before, so the order matters.
        path.new_sub_path();
        path.arc({b.x1 - rx, b.y0 + ry}, rx, ry, -kPi / 2, 0);
        path.arc({b.x1 - rx, b.y1 - ry}, rx, ry, 0, kPi / 2);
        path.arc({b.x0 + rx, b.y1 - ry}, rx, ry, kPi / 2, kPi);
        path.arc({b.x0 + rx, b.y0 + ry}, rx, ry, kPi, 3 * kPi / 2);
        path.close();
    });
}

void Player::on(const Ellipse& r) {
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

void Player::on(const MoveTo& r) {
    state_.position_x = r.point.x;
    state_.position_y = r.point.y;
}

// The start is read before the position moves, and the position moves before drawing, so the next
// LineTo goes on from r.point even if draw() paints nothing.
void Player::on(const LineTo& r) {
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

// Floors the mapped point so that one whole device pixel is filled at any scale: 10.7 fills the
// pixel from 10 to 11.
void Player::on(const SetPixel& r) {
    const DPoint p = device(r.point.x, r.point.y);
    const double x = std::floor(p.x);
    const double y = std::floor(p.y);
    if (!charge(Box{x, y, x + 1, y + 1})) return;
    paint::Path pixel;
    pixel.rectangle(x, y, 1, 1);
    clipped([&] {
        painter_.fill(pixel, paint::FillRule::Winding,
                      paint::Brush{.ink = {colour_of(resolved(r.colour))}});
    });
}

// A style that cannot be drawn is reported but still created. Each creating record has to take a
// slot, because later records name objects by number and a missing one would shift those that
// follow.
void Player::on(const CreatePen& r) {
    const auto style = r.pen.style();
    if (style > PenStyle::Alternate || style == PenStyle::UserStyle) {
        report(record_->offset,
               "pen style " + std::to_string(r.pen.style_bits & 0xF) + " is drawn as a solid pen");
    }
    create(r.pen);
}

void Player::on(const CreateBrush& r) {
    const auto style = static_cast<BrushStyle>(r.brush.style);
    if (style != BrushStyle::Solid && style != BrushStyle::Null && style != BrushStyle::Hatched) {
        report(record_->offset,
               "brush style " + std::to_string(r.brush.style) + " is drawn as a solid brush");
    } else if (style == BrushStyle::Hatched && r.brush.hatch > 5) {
        report(record_->offset,
               "hatch style " + std::to_string(r.brush.hatch) + " is drawn as a solid brush");
    }
    create(r.brush);
}

// Selecting the brush copies the shared pointer and not the pixels, and the bitmap lives on after
// DeleteObject while a state still holds it.
void Player::on(const CreatePatternBrush& r) {
    create(PatternBrush{std::make_shared<const Dib>(r.pattern), r.monochrome});
}

std::string Player::hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

// Copies the object into state_, so deleting or refilling its slot later does not change what is
// selected. The type found in the slot decides which part of the state is set. valid_slot() comes
// first, as the dereference below needs a filled slot.
void Player::on(const SelectObject& r) {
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
                state_.pattern_monochrome = object.monochrome;
            } else if constexpr (std::is_same_v<T, LogFont>) {
                state_.font = object;
            } else if constexpr (std::is_same_v<T, CreateRegion>) {
                select_clip(object);
            } else if constexpr (std::is_same_v<T, Palette>) {
                state_.palette = object.entries;  // as META_SELECTPALETTE would
            } else {
                report(record_->offset, "object " + std::to_string(r.index) + " (made by " +
                                            record_name(object.function) +
                                            ") cannot be selected; it is not drawn");
            }
        },
        *objects_[r.index]);
}

void Player::on(const SetTextJustification& r) {
    state_.break_extra = r.break_extra;
    state_.break_count = r.break_count;
}

// Maps the box to device units now, so later window or viewport changes do not move the clip. It
// is added as a further step, where selecting a region replaces the list.
void Player::on(const IntersectClipRect& r) {
    state_.clip.push_back(ClipStep{false, {bounds_of(r.box)}});
}

// The stored steps are already in device units, so only the distance is scaled, without the
// origins: dx = 10 at a scale of 0.5 moves the boxes by 5.
void Player::on(const OffsetClipRgn& r) {
    const double dx = r.dx * x_scale();
    const double dy = r.dy * y_scale();
    for (auto& step : state_.clip) {
        for (auto& b : step.boxes) b = Box{b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
    }
}

void Player::on(const SelectClipRegion& r) {
    if (!valid_slot(r.index, "select")) return;
    if (const auto* region = std::get_if<CreateRegion>(&*objects_[r.index])) {
        select_clip(*region);
    } else {
        report(record_->offset,
               "object " + std::to_string(r.index) + " is not a region; the clip is kept");
    }
}

// Fill and Frame borrow the brush named by the record, by way of state_, while Paint keeps the
// selected one and Invert uses none. Bad indices and wrong types are turned away before state_
// changes; a return added after that point would have to put the kept brush back.
void Player::on(const DrawRegion& r) {
    if (!valid_slot(r.region, "draw")) return;
    const auto* region = std::get_if<CreateRegion>(&*objects_[r.region]);
    if (region == nullptr) {
        report(record_->offset,
               "object " + std::to_string(r.region) + " is not a region; nothing is drawn");
        return;
    }
    if (region->rects.empty()) return;
    std::vector<Box> boxes;
    Box all{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
    for (const Rect& rect : region->rects) {
        const Box b = bounds_of(rect);
        boxes.push_back(b);
        all = united(all, b);
    }
    // Fill and frame take a brush object of their own for the record.
    const LogBrush kept_brush = state_.brush;
    const auto kept_pattern = state_.pattern;
    const bool kept_monochrome = state_.pattern_monochrome;
    if (r.kind == DrawRegion::Kind::Fill || r.kind == DrawRegion::Kind::Frame) {
        if (!valid_slot(r.brush, "fill with")) return;
        const Object& object = *objects_[r.brush];
        if (const auto* brush = std::get_if<LogBrush>(&object)) {
            state_.brush = *brush;
            state_.pattern.reset();
        } else if (const auto* pattern = std::get_if<PatternBrush>(&object)) {
            state_.brush = LogBrush{static_cast<std::uint16_t>(BrushStyle::DibPattern), {}, 0};
            state_.pattern = pattern->pattern;
            state_.pattern_monochrome = pattern->monochrome;
        } else {
            report(record_->offset,
                   "object " + std::to_string(r.brush) + " is not a brush; nothing is drawn");
            return;
        }
    }
    const auto trace = [&](paint::Path& path, bool, double) {
        for (const Box& b : boxes) path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    };
    switch (r.kind) {
        case DrawRegion::Kind::Fill:
        case DrawRegion::Kind::Paint:
            if (charge(all)) clipped([&] { fill(trace, all); });
            break;
        case DrawRegion::Kind::Invert:
            if (charge(all)) {
                clipped([&] {
                    paint::Path path;
                    trace(path, false, 1);
                    painter_.fill(
                        path, paint::FillRule::Winding,
                        paint::Brush{.ink = paint::Ink{{255, 255, 255}, paint::Blend::Difference}});
                });
            }
            break;
        case DrawRegion::Kind::Frame: {
            // The band inside the edges: what of the region its copies moved by the frame's
            // width and height, each way and corner to corner, do not all cover.
            const double w = std::abs(r.width * x_scale());
            const double h = std::abs(r.height * y_scale());
            // For a region from 0 to 100 and w = 10, the copy moved by 10 leaves 0 to 10 uncovered
            // and the one moved by -10 leaves 90 to 100; filling what each copy leaves builds the
            // band. The unmoved copy would leave nothing and is passed over. Each pass is charged
            // for the whole region.
            for (const double dx : {-w, 0.0, w}) {
                for (const double dy : {-h, 0.0, h}) {
                    if ((dx == 0 && dy == 0) || !charge(all)) continue;
                    clipped([&] {
                        painter_.save();
                        paint::Path outside;
                        // Under the even-odd rule the huge rectangle counts once and a moved box
                        // inside it twice, so the clip lets through what lies outside the moved
                        // copy. It is undone before the next shift.
                        outside.rectangle(-kCoordinateLimit, -kCoordinateLimit,
                                          2 * kCoordinateLimit, 2 * kCoordinateLimit);
                        for (const Box& b : boxes) {
                            outside.rectangle(b.x0 + dx, b.y0 + dy, b.x1 - b.x0, b.y1 - b.y0);
                        }
                        painter_.clip(outside, paint::FillRule::EvenOdd);
                        fill(trace, all);
                        painter_.restore();
                    });
                }
            }
            break;
        }
    }
    state_.brush = kept_brush;
    state_.pattern = kept_pattern;
    state_.pattern_monochrome = kept_monochrome;
}

void Player::on(const SelectPalette& r) {
    if (!valid_slot(r.index, "select")) return;
    if (const auto* palette = std::get_if<Palette>(&*objects_[r.index])) {
        state_.palette = palette->entries;
    } else {
        report(record_->offset, "object " + std::to_string(r.index) + " is not a palette");
    }
}

void Player::on(const SetPalEntries& r) {
    if (!state_.palette) {
        report(record_->offset, "no palette is selected; the entries are not set");
        return;
    }
    // Entries that run past the palette's end are dropped: with 16 colours, a start of 14 and four
    // entries set numbers 14 and 15.
    for (std::size_t i = 0; i < r.entries.size() && r.start + i < state_.palette->size(); ++i) {
        (*state_.palette)[r.start + i] = r.entries[i];
    }
}

void Player::on(const ResizePalette& r) {
    if (!state_.palette) {
        report(record_->offset, "no palette is selected; it is not resized");
        return;
    }
    state_.palette->resize(r.count, Colour{0, 0, 0, 0});
}

// Replaces the earlier clip steps by one made of the region's boxes. They are mapped by the window
// and viewport in force at selection, not at the region's creation.
void Player::select_clip(const CreateRegion& region) {
    ClipStep step;
    for (const Rect& rect : region.rects) step.boxes.push_back(bounds_of(rect));
    state_.clip.assign(1, std::move(step));
}

void Player::on(const DeleteObject& r) {
    if (!valid_slot(r.index, "delete")) return;
    objects_[r.index].reset();
    free_slots_.insert(r.index);
}

void Player::on(const SetMapMode& r) {
    if (r.mode < 1 || r.mode > 8) {
        report(record_->offset, "unknown map mode " + std::to_string(r.mode));
        return;
    }
    state_.map_mode = r.mode;
}

void Player::on(const SetWindowOrg& r) {
    state_.window_x = r.origin.x;
    state_.window_y = r.origin.y;
}

// Takes both sides or neither. A zero window side would have x_scale() or y_scale() divide by
// zero, and a zero viewport side would flatten the picture.
void Player::set_extent(const char* what, int width, int height, double& to_width,
                        double& to_height) {
    if (width == 0 || height == 0) {
        report(record_->offset, std::string(what) + " extent " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is ignored");
        return;
    }
    to_width = width;
    to_height = height;
}

// Multiplies before dividing and cuts towards zero: 1000 scaled by 1/3 gives 333, and -1000 gives
// -333. Both results are checked before either is stored, so a bad factor on one axis leaves the
// other alone too.
void Player::scale_extent(const char* what, int x_num, int x_denom, int y_num, int y_denom,
                          double& width, double& height) {
    if (x_denom == 0 || y_denom == 0) {
        report(record_->offset,
               std::string(what) + " extent scale with a zero denominator is ignored");
        return;
    }
    // Integer arithmetic, as the format's own playback does.
    const double scaled_width = std::trunc(width * x_num / x_denom);
    const double scaled_height = std::trunc(height * y_num / y_denom);
    constexpr double kLimit = 2147483647.0;
    if (scaled_width == 0 || scaled_height == 0 || std::abs(scaled_width) > kLimit ||
        std::abs(scaled_height) > kLimit) {
        report(record_->offset,
               "scaled " + std::string(what) + " extent is zero or too large; ignored");
        return;
    }
    width = scaled_width;
    height = scaled_height;
}

void Player::on(const SetWindowExt& r) {
    set_extent("window", r.extent.width, r.extent.height, state_.window_width,
               state_.window_height);
}

void Player::on(const SetViewportOrg& r) {
    state_.viewport_x = r.origin.x;
    state_.viewport_y = r.origin.y;
}

// Stored in every mode, though viewport_extent() reads it only in the isotropic and anisotropic
// ones; a later mode change brings it into use.
void Player::on(const SetViewportExt& r) {
    set_extent("viewport", r.extent.width, r.extent.height, state_.viewport_width,
               state_.viewport_height);
}

void Player::on(const OffsetViewportOrg& r) {
    state_.viewport_x += r.dx;
    state_.viewport_y += r.dy;
}

void Player::on(const ScaleViewportExt& r) {
    scale_extent("viewport", r.x_num, r.x_denom, r.y_num, r.y_denom, state_.viewport_width,
                 state_.viewport_height);
}

void Player::on(const OffsetWindowOrg& r) {
    state_.window_x += r.dx;
    state_.window_y += r.dy;
}

void Player::on(const ScaleWindowExt& r) {
    scale_extent("window", r.x_num, r.x_denom, r.y_num, r.y_denom, state_.window_width,
                 state_.window_height);
}

void Player::on(const SetPolyFillMode& r) {
    if (r.mode != 1 && r.mode != 2) {
        report(record_->offset, "unknown polygon fill mode " + std::to_string(r.mode));
        return;
    }
    state_.fill_mode = r.mode;
}

void Player::on(const SetStretchBltMode& r) {
    if (r.mode < 1 || r.mode > 4) {
        report(record_->offset, "unknown stretch mode " + std::to_string(r.mode));
        return;
    }
    state_.stretch_mode = static_cast<StretchMode>(r.mode);
}

void Player::on(const SetBkMode& r) {
    if (r.mode != 1 && r.mode != 2) {
        report(record_->offset, "unknown background mode " + std::to_string(r.mode));
        return;
    }
    state_.bk_mode = r.mode;
}

void Player::on(const SetRop2& r) {
    if (r.mode < 1 || r.mode > 16) {
        report(record_->offset, "unknown drawing mode " + std::to_string(r.mode));
        return;
    }
    // Reported when the mode is set, once for the record and not for every shape drawn in it. The
    // mode is stored as given; ink_for() makes the substitution.
    if (approximated_as_copy(static_cast<Rop2>(r.mode))) {
        report(record_->offset,
               "drawing mode " + std::to_string(r.mode) + " is drawn as R2_COPYPEN");
    }
    state_.rop2 = static_cast<Rop2>(r.mode);  // checked to be one of the sixteen above
}

// A positive number counts from the first state saved, a negative one back from the last: with
// three saved, 1 is index 0 and -1 is index 2. The restored state and those saved after it leave
// the stack. Zero names no state and is refused.
void Player::on(const RestoreDc& r) {
    const auto depth = static_cast<long>(saved_.size());
    const long index = r.saved < 0 ? depth + r.saved : long{r.saved} - 1;
    if (r.saved == 0 || index < 0 || index >= depth) {
        report(record_->offset, "cannot restore saved state " + std::to_string(r.saved) + " with " +
                                    std::to_string(depth) + " saved");
        return;
    }
    state_ = saved_[static_cast<std::size_t>(index)];
    saved_.resize(static_cast<std::size_t>(index));
}

// The escapes read here are those that may carry drawing; the player draws none of them.
void Player::on(const Escape& r) {
    skip(Function::Escape);
    ++result_.skipped_escapes[r.function];
}

void Player::on(const SetLayout& r) {
    const std::uint16_t known = kLayoutRtl | kLayoutBitmapOrientationPreserved;
    if ((r.layout & ~known) != 0) {
        report(record_->offset, "layout flags " + hex(r.layout & ~known) + " are ignored");
    }
    state_.layout = r.layout & known;
}

void Player::on(const UnknownRecord&) {
    // An object of a kind that is not supported still takes a slot, so the numbers of those made
    // after it stay right; SelectObject reports it if it is chosen.
    if (creates_object(record_->function)) create(UnsupportedObject{record_->function});
    skip(record_->function);
}

// Past kMaxProblems, messages are only counted, so a long broken file cannot fill memory with
// them.
void Player::report(std::size_t offset, std::string message) {
    if (result_.problems.size() >= PlayResult::kMaxProblems) {
        ++result_.problems_dropped;
        return;
    }
    // Null while the constructor runs, so its report carries no record name.
    if (record_ != nullptr) message = record_name(record_->function) + ": " + message;
    result_.problems.push_back(Problem{offset, std::move(message)});
}

// The record does not say which slot it fills: that follows from the order in which objects are
// made and deleted. Freed slots go first, then the table grows up to the header's count.
void Player::create(Object object) {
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

// Must be called before any use of objects_[index]. The table grows as objects are made, so an
// index below the header's count may still lie past the end of the vector, or at a slot that was
// deleted.
bool Player::valid_slot(std::uint16_t index, const char* action) {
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

// Target pixels per logical unit, with sign. In the anisotropic mode, window 1000, viewport 500,
// frame 500 and target 250 give 500 / 1000 * 250 / 500 = 0.25; a viewport later set to 1000
// doubles that, since the frame stays. The sign flip goes together with the turned offset in
// device().
double Player::x_scale() const {
    const double scale =
        viewport_extent().x / state_.window_width * width_ / (frame_.x1 - frame_.x0);
    return right_to_left() ? -scale : scale;
}

double Player::y_scale() const {
    const double scale =
        viewport_extent().y / state_.window_height * height_ / (frame_.y1 - frame_.y0);
    return metric_mode() ? -scale : scale;
}

double Player::clamp_coordinate(double v) {
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// A point is taken relative to the window origin, scaled, and moved by the viewport origin's
// distance from the frame. At a scale of 0.25 with window origin 100 and no offset, x = 500 lands
// at 100. Clamping keeps wild coordinates within kCoordinateLimit.
DPoint Player::device(double x, double y) const {
    // Logical units to the viewport's device units, then the picture's frame of those onto the
    // target.
    double dx = (state_.viewport_x - frame_.x0) * width_ / (frame_.x1 - frame_.x0);
    // Right to left, the picture's left edge is the target's right one: x becomes width - x.
    if (right_to_left()) dx = width_ - dx;
    const double dy = (state_.viewport_y - frame_.y0) * height_ / (frame_.y1 - frame_.y0);
    return {clamp_coordinate((x - state_.window_x - mirror_x_) * x_scale() + dx),
            clamp_coordinate((y - state_.window_y - mirror_y_) * y_scale() + dy)};
}

DPoint Player::device(Point p, bool snap, double pen_width) const {
    const DPoint d = device(p.x, p.y);
    return snap ? snapped(d, pen_width) : d;
}

// Snaps the corners first and sorts them after, so that x0 <= x1 and y0 <= y1 hold under a
// mirrored mapping too; the shapes take widths and radii from the differences.
Box Player::device_box(const Rect& r, bool snap, double pen_width) const {
    const DPoint a = device(Point{r.left, r.top}, snap, pen_width);
    const DPoint b = device(Point{r.right, r.bottom}, snap, pen_width);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Box Player::bounds_of(const std::vector<Point>& points) const {
    Box box{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
    for (const Point p : points) {
        const DPoint d = device(p.x, p.y);
        box = {std::min(box.x0, d.x), std::min(box.y0, d.y), std::max(box.x1, d.x),
               std::max(box.y1, d.y)};
    }
    return box;
}

// Clamps before the cast, as converting a double outside the target type's range is undefined:
// 40000 becomes 32767. Fractions are cut towards zero.
Point Player::clamp16(double x, double y) {
    return Point{static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0)),
                 static_cast<std::int16_t>(std::clamp(y, -32768.0, 32767.0))};
}

void Player::trace_polygon(paint::Path& path, const std::vector<Point>& points, bool snap,
                           double w) {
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

// The kinds share the curve and differ in how it is joined up. start and end need not lie on the
// curve: only their directions from the centre count, so they are mapped without snapping.
void Player::arc(const Rect& rect, Point start, Point end, ArcKind kind) {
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
        // Dividing by the radii gives the angle on the circle that is stretched into the ellipse,
        // not the one seen on the screen. With radii 100 and 50, a point 100 right and 50 below
        // the centre gives 45 degrees, where the plain angle is about 27.
        const double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
        double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
        // Counter-clockwise in logical space; a mirrored mapping turns that round.
        const bool counter_clockwise_on_screen = x_scale() * y_scale() > 0;
        // Equal directions mean the whole ellipse, so the end is moved a full turn on, in the
        // direction of drawing.
        if (a1 == a0) a1 = counter_clockwise_on_screen ? a0 - 2 * kPi : a0 + 2 * kPi;
        if (kind == ArcKind::Pie) {
            // Starting at the centre gives the pie its first radius, and close() adds the second;
            // a chord starts on the curve, so close() draws its straight side.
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

// Width 10 at scales 0.5 and 0.3 gives 10 * 0.4 = 4 pixels; width 1 at scales of 0.1 is raised to
// 1.
double Player::pen_width() const {
    const double logical = std::abs(static_cast<double>(state_.pen.width));
    if (logical == 0) return 1;
    const double scale = (std::abs(x_scale()) + std::abs(y_scale())) / 2;
    return std::clamp(logical * scale, 1.0, max_pen_width_);
}

// Adds the box, widened by margin and cut to the target, to the running total. On a 100 by 100
// target a box from -10 to 50 by 0 to 20 costs 50 * 20 = 1000 without a margin, and one wholly
// outside costs nothing. Callers draw only on true; false also sets the flag that ends run().
bool Player::charge(Box box, double margin) {
    const double x0 = std::max(box.x0 - margin, 0.0);
    const double y0 = std::max(box.y0 - margin, 0.0);
    const double x1 = std::min(box.x1 + margin, width_);
    const double y1 = std::min(box.y1 + margin, height_);
    if (x1 > x0 && y1 > y0) spent_ += (x1 - x0) * (y1 - y0);
    if (spent_ > budget_) {
        result_.budget_exhausted = true;
        report(record_->offset, "drawing stopped: the picture paints more than its area allows");
        return false;
    }
    return true;
}

// Puts source pixels on the same budget as painted ones: at sixteen reads to a pixel, 1600 reads
// cost 100.
bool Player::charge_reads(std::uint64_t reads) {
    return spend(static_cast<double>(reads) / kReadsPerPixel);
}

bool Player::spend(double painted) {
    spent_ += painted;
    if (spent_ > budget_) {
        result_.budget_exhausted = true;
        report(record_->offset, "drawing stopped: the picture paints more than its area allows");
        return false;
    }
    return true;
}

paint::Hatch Player::hatch_of(HatchStyle style) {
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
    // DiagonalCross follows the switch, so the function returns a hatch for any value.
    return paint::Hatch::DiagonalCross;
}

}  // namespace playback

namespace paint = forms::painter;

// Sums skipped alone; skipped_escapes breaks down the Escape entry already counted there, and
// adding it would count those records twice.
std::size_t PlayResult::skipped_count() const {
    std::size_t total = 0;
    for (const auto& [function, count] : skipped) total += count;
    return total;
}

PlayResult play(const Metafile& picture, paint::Painter& painter, double width, double height,
                const PlayOptions& options) {
    // Written as a negation so that NaN is refused along with zero, negative and infinite sizes,
    // since the scales and the budget are made from them.
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) return {};
    // The clip to the target is set between save() and restore(), and run() comes back here also
    // when drawing stops early, so the two stay paired.
    painter.save();
    paint::Path target;
    target.rectangle(0, 0, width, height);
    painter.clip(target, paint::FillRule::Winding);
    PlayResult result = playback::Player(picture, painter, width, height, options).run();
    painter.restore();
    return result;
}

}  // namespace forms::metafile
