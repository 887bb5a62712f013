/*
 * Turns an elliptical arc into a signed sweep and evenly spaced points. arc_points takes both its
 * direction and its number of chords from arc_sweep.
 */
#include "forms/painter/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace forms::painter {

namespace {

// However large an arc, it is cut into at most this many chords.
constexpr int kMaxChords = 4096;

}  // namespace

double arc_sweep(const Path::Element& e) {
    constexpr double kTurn = 2 * std::numbers::pi;
    double to = e.to;
    if (e.turn == Path::Turn::Clockwise) {
        // From 3 pi / 2 clockwise to 0 is 0.75 of a turn back, so one turn is added and the sweep
        // is pi / 2.
        if (to < e.from) to += std::ceil((e.from - to) / kTurn) * kTurn;
    } else if (to > e.from) {
        to -= std::ceil((to - e.from) / kTurn) * kTurn;
    }
    return to - e.from;
}

std::vector<Point> arc_points(const Path::Element& e, double flatness) {
    const auto at = [&e](double angle) {
        return Point{e.point.x + e.rx * std::cos(angle), e.point.y + e.ry * std::sin(angle)};
    };
    const double sweep = arc_sweep(e);
    const double radius = std::max(std::abs(e.rx), std::abs(e.ry));
    // A chord over this angle strays by `flatness` at the larger radius: with 20 and 0.1 it is
    // about 0.2, so a full circle takes 32 chords.
    const double step = radius > flatness ? 2 * std::acos(1 - flatness / radius) : std::abs(sweep);
    const int chords = std::clamp(
        static_cast<int>(std::ceil(std::abs(sweep) / std::max(step, 1e-9))), 1, kMaxChords);
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(chords) + 1);
    for (int i = 0; i <= chords; ++i) points.push_back(at(e.from + sweep * i / chords));
    return points;
}

}  // namespace forms::painter
