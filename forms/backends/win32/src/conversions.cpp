/*
 * These stateless functions translate between the runtime's values and Windows' own: colours
 * channel by channel, text by measuring the converted length first and then converting into a
 * string of that size.
 */
#include "conversions.h"

namespace forms::win32 {

COLORREF colour_ref(painter::Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

painter::Colour painter_colour(COLORREF colour) {
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    // Given an explicit length the call counts no terminator, so `size` is exactly the string's
    // length; a length of 0 would be an error, hence the early return.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::vector<std::wstring> windows_faces(const std::string& face, const std::string& family) {
    std::vector<std::wstring> faces;
    if (face == "MS Sans Serif") faces.push_back(L"Microsoft Sans Serif");
    if (family != face) faces.push_back(widen(family));
    // The definition's own face always comes last, so the list is never empty and FontCache::get
    // can fall back on its end.
    faces.push_back(widen(face));
    return faces;
}

}  // namespace forms::win32
