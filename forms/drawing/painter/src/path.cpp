// Building outlines, and measuring them as a stroke traces them.
#include <algorithm>
#include <cmath>

#include "forms/painter/geometry.h"
#include "forms/painter/painter.h"

namespace forms::painter {

namespace {

using Type = Path::Element::Type;

// Arcs are measured as chords that stray from the curve by at most this many pixels.
constexpr double kFlatness = 0.1;
// However large an arc, it is measured in at most this many chords.
constexpr int kMaxChords = 4096;

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The angle is the ellipse's parameter, not the direction seen from the centre, unless the radii
// are equal. As y grows downwards, a growing angle moves clockwise on the screen.
Point on_arc(const Path::Element& e, double angle) {
    return {e.point.x + e.rx * std::cos(angle), e.point.y + e.ry * std::sin(angle)};
}

}  // namespace

void Path::move_to(Point p) { elements_.push_back(Element{Type::MoveTo, p}); }

void Path::line_to(Point p) { elements_.push_back(Element{Type::LineTo, p}); }

void Path::close() { elements_.push_back(Element{Type::Close, {}}); }

void Path::new_sub_path() { elements_.push_back(Element{Type::NewSubPath, {}}); }

// The values follow the order of Element's fields. Angles are kept as given; whole turns are added
// only when the arc is measured or drawn.
void Path::arc(Point c, double rx, double ry, double from, double to, Turn turn) {
    elements_.push_back(Element{Type::Arc, c, rx, ry, from, to, turn});
}

// Three sides are lines and close() supplies the fourth, so the last corner is a join and not two
// line ends.
void Path::rectangle(double x, double y, double width, double height) {
    move_to({x, y});
    line_to({x + width, y});
    line_to({x + width, y + height});
    line_to({x, y + height});
    close();
}

void Path::polygon(std::span<const Point> points) {
    polyline(points);
    // Without points nothing is added, so that the path stays empty() instead of holding a lone
    // Close.
    if (!points.empty()) close();
}

void Path::polyline(std::span<const Point> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            move_to(points[i]);
        } else {
            line_to(points[i]);
        }
    }
}

// Walks the elements with a current point, which is unset when there is nothing to join from, and
// the start that Close returns to. A 3 x 4 rectangle adds 3 + 4 + 3 for its lines and 4 for Close:
// 14.
double Path::length() const {
    double total = 0;
    std::optional<Point> current;
    Point start;
    for (const Element& e : elements_) {
        switch (e.type) {
            case Type::MoveTo:
                current = start = e.point;
                break;
            case Type::LineTo:
                if (current) total += distance(*current, e.point);
                // A line without a current point has no length and only begins a sub-path, as in
                // Cairo.
                if (!current) start = e.point;
                current = e.point;
                break;
            case Type::NewSubPath:
                current.reset();
                break;
            case Type::Close:
                if (current) total += distance(*current, start);
                current = start;
                break;
            case Type::Arc: {
                const Point first = on_arc(e, e.from);
                if (current) {
                    total += distance(*current, first);
                } else {
                    start = first;
                }
                const double sweep = arc_sweep(e);
                const double radius = std::max(std::abs(e.rx), std::abs(e.ry));
                const double step =
                    radius > kFlatness ? 2 * std::acos(1 - kFlatness / radius) : std::abs(sweep);
                // A quarter circle of radius 10 has steps of about 0.283, so 5.55 is rounded up to
                // 6 chords. At least one chord is used, even for a sweep of 0.
                const int chords =
                    std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / std::max(step, 1e-9))),
                               1, kMaxChords);
                Point last = first;
                for (int i = 1; i <= chords; ++i) {
                    const Point next = on_arc(e, e.from + sweep * i / chords);
                    total += distance(last, next);
                    last = next;
                }
                current = last;
                break;
            }
        }
    }
    return total;
}

}  // namespace forms::painter
