// What a backend draws for a control, from its stored values and the display's scale. Each fact
// is computed here once for every backend (the FLTK window, the page, the Windows program); a
// backend keeps only its toolkit's calls. Knows no toolkit.
//
// Places: forms/placement.h (in the core, which the accessible tree shares) gives
// pixel_bounds() in window coordinates and local_pixel_bounds() within the container, and
// stored_number(), the one way a stored value is read as a number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/metafile/metafile.h"
#include "forms/painter/painter.h"
#include "forms/placement.h"
#include "forms/shape_drawing/shape_drawing.h"

namespace forms::presentation {

// The kind's properties that the control holds, in the kind's order: what a new view shows.
std::vector<Prop> stored_properties(const Control& control);

// --- Numbers ---------------------------------------------------------------------------------

// A stored number (stored_number) as an Integer, truncated; for codes and styles.
Integer stored_code(const Control& control, Prop prop);
// A style property that is 0 or 1 (BorderStyle, BackStyle), true for 1; `absent` when the
// control has no such property.
bool style_on(const Control& control, Prop prop, bool absent = false);

// Pixels on each side between a control's outer box and its inner area (a picture box's
// border), in which the backend draws the border.
int inner_border(const Control& control);

// --- Colours ---------------------------------------------------------------------------------

painter::Colour rgb(Colour colour);
// The stored colour as drawn; black when the control has no such property.
painter::Colour colour(const Control& control, Prop prop);
// The stored colour when the program or the definition chose it; none when it is the kind's
// default, which a backend may show in its toolkit's own colour for that part instead.
std::optional<Colour> chosen_colour(const Control& control, Prop prop);

// --- Fonts -----------------------------------------------------------------------------------

// The control's font, or default_font() for one that has none.
const Font& font_of(const Control& control);

// A font as a backend opens it.
struct FontLook {
    std::string family;        // the installed family, after substitution
    std::string css_families;  // the page's CSS font-family list
    int pixels = 1;            // the size in whole pixels at the display's scale, at least 1
    double points = 0;
    int weight = 400;
    bool bold = false;  // weight 600 and above
    bool italic = false, underline = false, strikethrough = false;
};
FontLook font_look(const Font& font, double twips_per_pixel);
// Points to whole pixels at the display's scale, at least 1.
int points_to_pixels(double points, double twips_per_pixel);

// --- A label's text --------------------------------------------------------------------------

enum class Alignment { Left, Right, Centre };
// Alignment 0 left, 1 right, 2 centred; anything else centred.
Alignment alignment(const Control& label);

// --- A shape ---------------------------------------------------------------------------------

// Whether a change of the property changes how a shape looks (beyond its size).
bool changes_shape_look(Prop prop);
// Its Shape, BackStyle, FillStyle, BorderStyle and colours as shape_drawing draws them.
shape_drawing::ShapeLook shape_look(const Control& shape);

// --- An image's picture ----------------------------------------------------------------------

struct PictureRead {
    std::optional<metafile::Metafile> picture;  // none: nothing to show
    // What the reader tolerated, and why a picture cannot be read: each to be said once, when
    // the picture is read.
    std::vector<std::string> messages;
};
// Reads the control's picture from the program's assets; a control without one, or naming an
// asset the program lacks, reads as nothing and without messages.
PictureRead read_picture(const Control& image);

// How an image shows its picture, in pixels from its top-left corner: played at width x height
// (the box's size when Stretch is True, else the picture's own size at the display's scale, cut
// to the box), and with BorderStyle 1 a one-pixel black frame along the box's edge, over the
// picture.
struct ImageLook {
    int width = 0, height = 0;
    bool border = false;
};
ImageLook image_look(const Control& image, const metafile::Metafile* picture,
                     double twips_per_pixel);

// The one wording of a picture that was read and cannot be drawn, as read_picture's messages
// word the others: "cannot draw the picture ball.wmf of imgBall: why".
std::string picture_draw_failure(const Control& image, const std::string& why);

}  // namespace forms::presentation
