// Metafile pictures rendered in memory, on Cairo image surfaces.
#pragma once

#include <cairo.h>

#include <memory>

#include "forms/metafile/metafile.h"
#include "forms/metafile/player.h"

namespace forms::metafile {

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

// Measures texts as `render` draws them, with Cairo's faces, for `natural_size` and
// `picture_window`; it keeps a surface of its own for as long as it is held.
TextMeasure cairo_text_measure();

// Draws `picture` into the rectangle (0, 0, width, height) of `cr`'s user space, as `play` on
// a painter does. The cairo state of `cr` is left as it was found.
PlayResult play(const Metafile& picture, cairo_t* cr, double width, double height,
                const PlayOptions& options = {});

}  // namespace forms::metafile
