// The definitions' fonts as GDI fonts, one per face, size and style at one DPI, made when first
// asked for and deleted with the cache.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "forms/control.h"

namespace forms::win32 {

class FontCache {
  public:
    explicit FontCache(double twips_per_pixel) : twips_per_pixel_(twips_per_pixel) {}
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    HFONT get(const Font& font);

  private:
    bool has_face(const std::wstring& face);

    double twips_per_pixel_;
    std::map<std::tuple<std::string, int, int, int, int, int, int>, HFONT> fonts_;
    std::map<std::wstring, bool> installed_;
};

}  // namespace forms::win32
