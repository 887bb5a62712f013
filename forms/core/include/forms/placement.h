// Where a control lies in pixels, and a stored value read as a number: the arithmetic that every
// backend's drawing and the accessible tree share, so that all of them put a control in the same
// place. Twips are 1/1440 inch; a pixel is Backend::twips_per_pixel() twips.
#pragma once

#include <vector>

#include "forms/control.h"

namespace forms {

// In pixels. Window coordinates start at the top-left corner of the window's client area.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A stored value as a number: Integer, Long and Single as they are, a Boolean as its raw value
// (True is -1), anything else 0; 0 as well when the control has no such property.
double stored_number(const Control& control, Prop prop);

// Twips to whole pixels, rounded to the nearest.
int twips_to_pixels(double twips, double twips_per_pixel);

// The control's outer rectangle, from the top-left corner of its container's inner area (inside
// a picture box's border); a negative Width or Height is 0. A form's is its client area, at 0, 0.
PixelRect local_pixel_bounds(const Control& control, double twips_per_pixel);

// The control's outer rectangle in window coordinates: its containers' places added up.
PixelRect pixel_bounds(const Control& control, double twips_per_pixel);

// The order a reader meets controls of one container in: rows from the top, each row from the
// left. A control whose top lies above the middle of its row's first control is in that row;
// ties keep the Tab order, then the definition's. Controls without a place on the screen (timers)
// are left out. Decided from places alone, shown or not, so that showing or hiding one control
// never moves the others.
std::vector<Control*> screen_order(const std::vector<Control*>& controls, double twips_per_pixel);

// A horizontal scroll bar's parts, in pixels from the left of the area inside its border: a
// square arrow at each end while the bar is at least three times as long as it is high, the
// track between them, and in the track a square thumb, placed by Value between Min and Max
// (either may be the larger; Min == Max puts it at the track's start). Every face that draws its
// own bar draws it from this and hit-tests and drags with it, and the accessible tree gives its
// parts' extents.
// LargeChange is not an input: it is how far a press on the track beside the thumb moves the
// value, not a share of the range that the thumb stands for. The bar picks a number and scrolls
// no content, so there is no visible page for a thumb's length to show, and the thumb keeps one
// square size on every face: the one Windows' own bar draws when it is given no page size. A
// page-sized thumb there would also stop the bar at Max - LargeChange + 1, short of Max.
struct ScrollBarLayout {
    enum class Part { LineLeft, PageLeft, Thumb, PageRight, LineRight };

    int width = 0, height = 0;
    int arrow = 0;  // each arrow's width, as high as the bar; 0: no arrows
    int track_x = 0, track_width = 0;
    int thumb_x = 0, thumb_width = 0;
    int min = 0, max = 0;

    // The part under x (any x: left of the bar is the left arrow's). The thumb takes `slack`
    // pixels on each side as well, over an arrow too, so that a touch beside it at either end
    // takes it.
    Part part_at(int x, int slack = 0) const;
    // How far the thumb's left edge goes, from Min's place to Max's.
    int travel() const;
    // The value that puts the thumb's left edge nearest x, within Min..Max.
    int value_at(int thumb_left) const;
};

ScrollBarLayout scroll_bar_layout(int width, int height, int min, int max, int value);
// From the bar's stored Min, Max and Value, in an inner area of width x height.
ScrollBarLayout scroll_bar_layout(const Control& bar, int width, int height);

// Whether a change of the property moves or resizes the control (and so what it holds).
bool moves_control(Prop prop);

// The font of a control whose definition names none: the classic dialog face at 8.25 points.
const Font& default_font();

}  // namespace forms
