// Draws a decoded metafile through a painter, stretched onto a rectangle of the requested size.
//
// The picture's logical window (the window origin and extent current when each shape is
// drawn; at the start the placeable bounding box, else `picture_window`) is mapped onto the
// rectangle, each axis on its own, whatever the mapping mode; a negative extent mirrors (and
// when everything is drawn on the far side of its origin, that far edge is the picture's). The
// metric mapping modes only turn the y axis upwards. The viewport maps the window into device
// units, and the device rectangle the window covers when the records begin to draw is the
// target: a viewport origin set later moves what follows, in any mode; a viewport extent set
// later scales it in the anisotropic mode, and in the isotropic one at the smaller of its two
// scales on both axes; the other modes keep the extent they start with.
//
// Pens: width 0 is one pixel; other widths are scaled by the mean of the two axis scales
// (at least one pixel), and dash patterns grow with the width. Thin lines are placed on pixel
// centres so that they come out crisp. Shapes are filled with the brush, then outlined.
//
// Text goes through the painter's text call: the font's face through the stand-in table
// (forms/typeface), its bytes read in its character set (text.h), placed by the text alignment
// and drawn in the text colour, over the background colour where the background is opaque.
// Drawing modes do not apply to text.
//
// The drawing modes are the painter's blends (`ink_for` in ink.h says how near each comes);
// the four that invert the destination first draw as R2_COPYPEN and are reported.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/painter/painter.h"

namespace forms::metafile {

struct PlayResult {
    // Records the player does not draw, by function: escapes that carry a device's own drawing,
    // records of functions the format does not define; flood fills on a painter that cannot
    // read back what it drew; text or bitmaps when the painter draws none or text is not wanted.
    std::map<Function, std::size_t> skipped;
    // The META_ESCAPE records among them, by escape function (`escape_name` names them).
    std::map<std::uint16_t, std::size_t> skipped_escapes;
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
    // False: text records are skipped (and counted as skipped), as for a painter without text.
    bool draw_text = true;
    // Drawing stops once the shapes drawn have covered this many times the target's area
    // (measured by their bounding boxes, within the target), so a hostile file cannot keep the
    // renderer busy. A bitmap counts its destination and the source pixels it reads, sixteen
    // of them as one pixel painted; a reduced bitmap reads at most sixteen for each pixel it
    // paints, so no source size costs more than its destination's area twice over.
    double area_budget = 128.0;
};

// Measures texts as the player draws them, with the painter's faces: for `picture_window`,
// `drawn_box` and `natural_size`. The painter must outlive what is returned.
TextMeasure text_measure(painter::Painter& painter);

// Draws `picture` into the rectangle (0, 0, width, height) of the painter, taking one unit as
// one pixel. The painter's clip is left as it was found.
PlayResult play(const Metafile& picture, painter::Painter& painter, double width, double height,
                const PlayOptions& options = {});

}  // namespace forms::metafile
