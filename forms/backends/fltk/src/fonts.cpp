// The font table reaches the Xft font that FLTK opened (through fltk_internals.h), to tell what
// fontconfig gave.
#include "fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cstdlib>

#include "fltk_internals.h"
#include "forms/presentation/presentation.h"

namespace forms::fltk {

void draw_text_for_visual(::_XDisplay* display) {
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // DirectColor is a separate class, so it takes the path below along with the indexed and grey
    // visuals.
    if (visual->c_class == TrueColor) return;
    FcPattern* defaults = FcPatternCreate();
    FcPatternAddBool(defaults, XFT_RENDER, FcFalse);
    XftDefaultSet(display, defaults);  // Xft keeps the pattern
}

// The look's pixel size is dropped here, so two fonts that differ only in size yield equal faces.
Face FontTable::face_of(const Font& font) const {
    const presentation::FontLook look = presentation::font_look(font, twips_per_pixel_);
    return {look.family, look.bold, look.italic};
}

void FontTable::prepare(std::span<const Font> fonts) {
    std::vector<Face> faces;
    for (const Font& font : fonts) {
        const Face face = face_of(font);
        if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
    }
    // All the faces go in together, before the first get(). Otherwise registered() would have
    // ensure() build the configuration from the first face alone, and a second family would then
    // force the system's configuration.
    config_.use(faces);
    for (const Font& font : fonts) get(font);
}

Fl_Font FontTable::registered(const Face& face) {
    const auto key = std::make_tuple(face.family, face.bold, face.italic);
    auto found = faces_.find(key);
    if (found == faces_.end()) {
        config_.ensure(face);
        // FLTK's Xft font names carry the style in their first character.
        const char style = face.bold && face.italic ? 'P'
                           : face.bold              ? 'B'
                           : face.italic            ? 'I'
                                                    : ' ';
        // Bold "DejaVu Sans" becomes "BDejaVu Sans". Appending to a deque leaves the earlier
        // strings where they are, so the pointers FLTK holds stay valid.
        names_.push_back(style + face.family);
        // The size is read before the new entry goes in: the first face gets FL_FREE_FONT, the
        // second FL_FREE_FONT + 1. Entries are never erased, so no index is given out twice.
        const auto index = static_cast<Fl_Font>(FL_FREE_FONT + faces_.size());
        Fl::set_font(index, names_.back().c_str());
        found = faces_.emplace(key, index).first;
    }
    return found->second;
}

// A face and size already in opened_ skips fl_font(), so asking again leaves FLTK's current font
// as it was.
FlFont FontTable::get(const Font& font) {
    const presentation::FontLook look = presentation::font_look(font, twips_per_pixel_);
    const FlFont f{registered({look.family, look.bold, look.italic}), look.pixels};
    // FLTK opens a face at a size when it is first made current.
    if (opened_.emplace(f.face, f.size).second) fl_font(f.face, f.size);
    return f;
}

std::vector<std::string> FontTable::describe() const {
    std::vector<std::string> lines;
    for (const auto& [face, size] : opened_) {
        // Making the font current is what lets current_xft_font() return it; the last pair in the
        // set stays current afterwards.
        fl_font(face, size);
        const XftFont* font = internals::current_xft_font();
        std::string line = std::string(Fl::get_font(face)) + " " + std::to_string(size);
        if (font != nullptr) {
            FcChar8* text = FcPatternFormat(
                font->pattern,
                reinterpret_cast<const FcChar8*>(
                    " %{file} index=%{index} style=%{style} weight=%{weight} slant=%{slant} "
                    "pixelsize=%{pixelsize} antialias=%{antialias} hinting=%{hinting} "
                    "hintstyle=%{hintstyle} autohint=%{autohint} rgba=%{rgba} "
                    "lcdfilter=%{lcdfilter} embolden=%{embolden} matrix=%{matrix}"));
            if (text != nullptr) {
                line += reinterpret_cast<const char*>(text);
                // FcPatternFormat allocates the string with malloc and leaves it to the caller to
                // free.
                std::free(text);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace forms::fltk
