// What only Windows needs of the shared presentation: its colour values, its text in UTF-16,
// and the faces it has for the ones a definition names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "forms/painter/painter.h"

namespace forms::win32 {

COLORREF colour_ref(painter::Colour colour);
painter::Colour painter_colour(COLORREF colour);

// UTF-8 and UTF-16, the runtime's text and Windows'; invalid input becomes U+FFFD.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// The faces to try, in order, for a definition's face: Windows' own stand-in first ("MS Sans
// Serif" is a bitmap face on current Windows, which does not scale), then the family that stands
// in for it elsewhere, then the face itself.
std::vector<std::wstring> windows_faces(const std::string& face, const std::string& family);

}  // namespace forms::win32
