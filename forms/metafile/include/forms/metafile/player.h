// Draws a decoded metafile with Cairo, stretched onto a rectangle of the requested size.
//
// The picture's logical window (the window origin and extent current when each shape is
// drawn; at the start the placeable bounding box, else one logical unit per pixel) is mapped
// onto the rectangle, each axis on its own, whatever the mapping mode. The metric mapping
// modes only turn the y axis upwards. Viewport records are kept in the drawing state but do
// not move the picture: the viewport is always the target rectangle.
//
// Pens: width 0 is one pixel; other widths are scaled by the mean of the two axis scales
// (at least one pixel), and dash patterns grow with the width. Thin lines are placed on pixel
// centres so that they come out crisp. Shapes are filled with the brush, then outlined.
//
// Approximations of the raster operations (Cairo blends colours, it has no bitwise ops):
// R2_COPYPEN, R2_BLACK, R2_WHITE, R2_NOTCOPYPEN and R2_NOP are exact; R2_NOT and R2_XORPEN
// use Cairo's difference blend (exact where the colour channels are 0 or 255); R2_NOTXORPEN
// is a difference with the inverted colour, R2_MASKPEN and R2_MASKNOTPEN multiply, R2_MERGEPEN
// and R2_MERGENOTPEN screen; the four that invert the destination first draw as R2_COPYPEN
// and are reported.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"

namespace forms::metafile {

struct PlayResult {
    // Records the player does not draw, by function (text, bitmaps, regions, clipping, ...).
    std::map<Function, std::size_t> skipped;
    // Records that could not be obeyed (each at the record's offset): bad object indices, a full
    // object table, restoring a state never saved, zero extents, and the like. Kept to the first
    // kMaxProblems.
    std::vector<Problem> problems;
    std::size_t problems_dropped = 0;
    // True when drawing stopped early because the picture painted far more than its area.
    bool budget_exhausted = false;

    static constexpr std::size_t kMaxProblems = 256;

    std::size_t skipped_count() const;
};

struct PlayOptions {
    // Drawing stops once the shapes drawn have covered this many times the target's area
    // (measured by their bounding boxes), so a hostile file cannot keep the renderer busy.
    double area_budget = 128.0;
};

// Draws `picture` into the rectangle (0, 0, width, height) of `cr`'s user space, taking one user
// unit as one pixel. The cairo state of `cr` is left as it was found.
PlayResult play(const Metafile& picture, cairo_t* cr, double width, double height,
                const PlayOptions& options = {});

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Largest side `render` accepts.
inline constexpr int kMaxRenderSide = 16384;

// The picture on a new ARGB32 image surface of width x height, transparent where nothing is
// drawn. Throws std::invalid_argument unless both sides are in 1..kMaxRenderSide, and
// std::runtime_error when Cairo cannot make the surface.
SurfacePtr render(const Metafile& picture, int width, int height, PlayResult* result = nullptr,
                  const PlayOptions& options = {});

}  // namespace forms::metafile
