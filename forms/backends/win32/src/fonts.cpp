/*
 * Turns a definition's font into a GDI font: the look is computed at the cache's DPI, the first
 * installed candidate face is chosen, and the handle is kept for the next request. The cache owns
 * its handles, so it must outlive their use.
 */
#include "fonts.h"

#include "conversions.h"
#include "forms/presentation/presentation.h"

namespace forms::win32 {

FontCache::~FontCache() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

// Windows is asked once per name, found or not. The callback returns 0 to stop at the first match,
// since one is enough to know that the face exists.
bool FontCache::has_face(const std::wstring& face) {
    const auto found = installed_.find(face);
    if (found != installed_.end()) return found->second;
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    face.copy(query.lfFaceName, LF_FACESIZE - 1);
    bool present = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_it) -> int {
            *reinterpret_cast<bool*>(found_it) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&present), 0);
    ReleaseDC(nullptr, dc);
    installed_.emplace(face, present);
    return present;
}

HFONT FontCache::get(const Font& font) {
    const presentation::FontLook look = presentation::font_look(font, twips_per_pixel_);
    // The key holds the size in pixels, so sizes that round to the same height share one font.
    const auto key =
        std::make_tuple(font.face, look.pixels, look.weight, int{look.italic}, int{look.underline},
                        int{look.strikethrough}, int{font.charset});
    const auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    LOGFONTW wanted{};
    wanted.lfHeight = -look.pixels;  // the character's height, without the leading
    wanted.lfWeight = look.weight;
    wanted.lfItalic = look.italic;
    wanted.lfUnderline = look.underline;
    wanted.lfStrikeOut = look.strikethrough;
    wanted.lfCharSet = static_cast<BYTE>(font.charset);
    wanted.lfQuality = CLEARTYPE_QUALITY;
    const auto faces = windows_faces(font.face, look.family);
    // If no candidate is installed, the definition's own face is asked for and GDI picks its
    // nearest match.
    std::wstring face = faces.back();
    for (const std::wstring& candidate : faces) {
        if (has_face(candidate)) {
            face = candidate;
            break;
        }
    }
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    HFONT made = CreateFontIndirectW(&wanted);
    fonts_.emplace(key, made);
    return made;
}

}  // namespace forms::win32
