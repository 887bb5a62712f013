// What the window shows, read from the runtime's controls: pixel bounds from twips, colours,
// fonts after their stand-ins, a shape's look. Kept in this one place, to be read from the
// shared presentation layer when the runtime offers one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/shape_drawing/shape_drawing.h"

namespace forms::win32 {

inline constexpr int kTwipsPerInch = 1440;

// A numeric property's value, whatever its type; 0 for a kind without it.
double number(const Control& control, Prop prop);

// A control's box in pixels of its container's client area, at `dpi` dots per inch.
RECT pixel_bounds(const Control& control, UINT dpi);
// The window's client area in pixels.
SIZE client_size(const Control& form, UINT dpi);
int twips_to_pixels(double twips, UINT dpi);

// 0x00BBGGRR is a COLORREF as it is.
COLORREF colour_ref(Colour colour);
// The control's colour of `prop`, or `otherwise` for a kind without it.
COLORREF colour_of(const Control& control, Prop prop, COLORREF otherwise);

// The faces to try, in order, for a definition's face: the stand-ins first ("MS Sans Serif" is
// a bitmap face on current Windows, which does not scale), the face itself last.
std::vector<std::wstring> stand_in_faces(const std::string& face);
// The font's height in pixels at `dpi`, as LOGFONT's negative character height.
LONG font_height(const Font& font, UINT dpi);

shape_drawing::ShapeLook shape_look(const Control& shape);

// UTF-8 and UTF-16, the runtime's text and Windows'; invalid input becomes U+FFFD.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace forms::win32
