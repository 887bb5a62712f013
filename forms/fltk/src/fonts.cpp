#include "fonts.h"

#include <FL/Fl.H>

#include "units.h"

namespace forms::fltk {

std::string FontTable::installed_face(const std::string& face) {
    // Named directly rather than through fontconfig's aliases, which not every machine has:
    // DejaVu Sans is the plain sans face, Liberation Sans has Arial's metrics.
    if (face == "MS Sans Serif") return "DejaVu Sans";
    if (face == "Arial") return "Liberation Sans";
    return face;
}

FlFont FontTable::get(const Font& font) {
    const bool bold = font.weight >= 600;
    const auto key = std::make_tuple(font.face, bold, font.italic);
    auto found = faces_.find(key);
    if (found == faces_.end()) {
        // FLTK's Xft font names carry the style in their first character.
        const char style = bold && font.italic ? 'P' : bold ? 'B' : font.italic ? 'I' : ' ';
        names_.push_back(style + installed_face(font.face));
        const auto index = static_cast<Fl_Font>(FL_FREE_FONT + faces_.size());
        Fl::set_font(index, names_.back().c_str());
        found = faces_.emplace(key, index).first;
    }
    return {found->second, points_to_pixels(font.points(), twips_per_pixel_)};
}

}  // namespace forms::fltk
