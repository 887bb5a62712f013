// What a painter on a library without elliptical arcs or 8 x 8 hatch tiles needs: an arc's
// sweep and chords, and which pixels of a hatch's tile are its lines.
#pragma once

#include <vector>

#include "forms/painter/painter.h"

namespace forms::painter {

// The angle an arc element sweeps from `from` to `to`: positive clockwise, never more than
// needed to get there (Path::arc).
double arc_sweep(const Path::Element& arc);
// The arc's points from its start to its end, as chords that stray from the curve by at most
// `flatness` pixels.
std::vector<Point> arc_points(const Path::Element& arc, double flatness = 0.1);
// Whether pixel (x, y) of the hatch's tile (0..7 each) is on one of its lines.
bool on_hatch_tile(Hatch hatch, int x, int y);

}  // namespace forms::painter
