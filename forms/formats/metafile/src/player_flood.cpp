// Flood fills: what has been drawn is read back from the painter over the part of the target
// the clip leaves, the area reached from the start point is found a row span at a time, and
// those spans are filled with the brush as any shape is.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "player_state.h"

namespace forms::metafile::playback {

namespace {

// Anti-aliased edges are mixtures, so a colour matches within this much on every channel: a
// pixel at least about two thirds of the colour counts as it.
constexpr int kTolerance = 0x60;

// What a pixel shows on the white of a page where it is partly or wholly undrawn.
paint::Colour on_white(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const auto channel = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
    };
    return {channel((argb >> 16) & 0xFF), channel((argb >> 8) & 0xFF), channel(argb & 0xFF)};
}

bool near(paint::Colour a, paint::Colour b) {
    return std::abs(a.red - b.red) <= kTolerance && std::abs(a.green - b.green) <= kTolerance &&
           std::abs(a.blue - b.blue) <= kTolerance;
}

struct Span {
    int x0 = 0;  // inclusive
    int x1 = 0;  // exclusive
};

// The pixels 4-connected to (sx, sy) among those `open` marks (1), as spans per row; `open` is
// used up on the way (each pixel taken is marked 0), so each pixel is looked at a bounded
// number of times, and the pending work never holds more seeds than there are pixels.
std::vector<std::vector<Span>> spans_from(int width, int height, int sx, int sy,
                                          std::vector<std::uint8_t>& open) {
    std::vector<std::vector<Span>> rows(static_cast<std::size_t>(height));
    const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    std::vector<std::pair<int, int>> pending{{sx, sy}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (open[at(x, y)] == 0) continue;
        int x0 = x, x1 = x + 1;
        while (x0 > 0 && open[at(x0 - 1, y)] != 0) --x0;
        while (x1 < width && open[at(x1, y)] != 0) ++x1;
        std::fill(open.begin() + static_cast<std::ptrdiff_t>(at(x0, y)),
                  open.begin() + static_cast<std::ptrdiff_t>(at(x1, y)), std::uint8_t{0});
        rows[static_cast<std::size_t>(y)].push_back({x0, x1});
        // One seed for each run of open pixels above and below the span.
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            const std::uint8_t* row = open.data() + at(0, ny);
            for (int i = x0; i < x1; ++i) {
                if (row[i] != 0 && (i == x0 || row[i - 1] == 0)) pending.emplace_back(i, ny);
            }
        }
    }
    return rows;
}

}  // namespace

void Player::on(const FloodFill& r) {
    // What the fill can reach: the target, narrowed to the boxes of the clip's intersections.
    Box reach{0, 0, width_, height_};
    for (const ClipStep& step : state_.clip) {
        if (step.exclude || step.boxes.empty()) continue;
        Box any{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
        for (const Box& b : step.boxes) any = united(any, b);
        reach = {std::max(reach.x0, any.x0), std::max(reach.y0, any.y0), std::min(reach.x1, any.x1),
                 std::min(reach.y1, any.y1)};
    }
    const int reach_left = static_cast<int>(std::floor(reach.x0));
    const int reach_top = static_cast<int>(std::floor(reach.y0));
    const int reach_right = static_cast<int>(std::ceil(reach.x1));
    const int reach_bottom = static_cast<int>(std::ceil(reach.y1));
    const DPoint start = device(r.start.x, r.start.y);
    const int seed_x = static_cast<int>(std::floor(start.x));
    const int seed_y = static_cast<int>(std::floor(start.y));
    // A start outside what can be drawn fills nothing, as the format's own playback does.
    if (reach_right <= reach_left || reach_bottom <= reach_top || seed_x < reach_left ||
        seed_y < reach_top || seed_x >= reach_right || seed_y >= reach_bottom) {
        return;
    }
    const paint::Colour colour = colour_of(resolved(r.colour));
    const bool surface = r.kind == FloodFill::Kind::Surface;
    // Most fills are small: a square round the start is read first, and read again twice as
    // large each time the fill reaches one of its sides short of the reach, so a fill costs
    // about what it covers rather than the whole target.
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::vector<Span>> rows;
    for (int half = 32;; half *= 2) {
        left = std::max(reach_left, seed_x - half);
        top = std::max(reach_top, seed_y - half);
        width = std::min(reach_right, seed_x + half) - left;
        height = std::min(reach_bottom, seed_y + half) - top;
        if (static_cast<long long>(width) * height > kMostFloodPixels) {
            skip(record_->function);
            report(record_->offset, "a fill that reaches past " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels is more than " +
                                        std::to_string(kMostFloodPixels) +
                                        " to read back; it is not drawn");
            return;
        }
        if (!spend(static_cast<double>(width) * height * kFloodCostPerPixel)) return;
        const auto drawn = painter_.read_back(left, top, width, height);
        if (!drawn || drawn->width != width || drawn->height != height ||
            drawn->pixels.size() < static_cast<std::size_t>(width) * height) {
            skip(record_->function);
            if (!told_no_read_back_) {
                report(record_->offset, "the painter cannot read back what it drew; not filled");
            }
            told_no_read_back_ = true;
            return;
        }
        // Which pixels the fill may take: not the border colour, or the surface colour.
        std::vector<std::uint8_t> fillable(drawn->pixels.size());
        for (std::size_t i = 0; i < fillable.size(); ++i) {
            fillable[i] = near(on_white(drawn->pixels[i]), colour) == surface ? 1 : 0;
        }
        // A start on the border, or off the surface, fills nothing.
        rows = spans_from(width, height, seed_x - left, seed_y - top, fillable);
        const bool whole = left == reach_left && top == reach_top && left + width == reach_right &&
                           top + height == reach_bottom;
        if (whole) break;
        bool cut = (top > reach_top && !rows.front().empty()) ||
                   (top + height < reach_bottom && !rows.back().empty());
        for (const auto& row : rows) {
            for (const Span& span : row) {
                cut = cut || (span.x0 == 0 && left > reach_left) ||
                      (span.x1 == width && left + width < reach_right);
            }
        }
        if (!cut) break;
    }
    // Spans repeated on the rows below them become one rectangle, so that a plain area is a
    // few rectangles rather than a row each.
    struct Open {
        int top;
        int bottom;
    };
    std::vector<Box> boxes;
    std::map<std::pair<int, int>, Open> open;
    Box all{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
    const auto close = [&](const std::pair<int, int>& span, const Open& o) {
        const Box b{static_cast<double>(left + span.first), static_cast<double>(top + o.top),
                    static_cast<double>(left + span.second), static_cast<double>(top + o.bottom)};
        boxes.push_back(b);
        all = united(all, b);
    };
    for (int y = 0; y < height; ++y) {
        std::map<std::pair<int, int>, Open> next;
        for (const Span& s : rows[static_cast<std::size_t>(y)]) {
            const std::pair key{s.x0, s.x1};
            const auto found = open.find(key);
            if (found != open.end() && found->second.bottom == y) {
                next.emplace(key, Open{found->second.top, y + 1});
                open.erase(found);
            } else {
                next.emplace(key, Open{y, y + 1});
            }
        }
        for (const auto& [span, o] : open) close(span, o);
        open = std::move(next);
    }
    for (const auto& [span, o] : open) close(span, o);
    if (boxes.empty()) return;
    clipped([&] {
        fill(
            [&](paint::Path& path, bool, double) {
                for (const Box& b : boxes) path.rectangle(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            },
            all);
    });
}

}  // namespace forms::metafile::playback
