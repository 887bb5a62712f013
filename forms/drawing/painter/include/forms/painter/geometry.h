// What a painter on a library without elliptical arcs needs: an arc's sweep and chords. (A
// hatch's tile is painter::hatch_tile.)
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

}  // namespace forms::painter
