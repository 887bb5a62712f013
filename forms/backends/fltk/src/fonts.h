// The runtime's font records as FLTK fonts: faces by name through fontconfig, sizes in pixels.
#pragma once

#include <FL/Enumerations.H>

#include <deque>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "font_config.h"
#include "forms/values.h"

struct _XDisplay;  // Xlib's Display, whose header's macros the runtime's values would not survive

namespace forms::fltk {

// On a display whose default visual has no true colour (an 8-bit PseudoColor one), text is
// drawn by Xft itself rather than composited through RENDER, whose indexed formats blend into
// the colours the map held when the server started: the captions came out on dark boxes.
void draw_text_for_visual(::_XDisplay* display);

struct FlFont {
    Fl_Font face;
    Fl_Fontsize size;
};

class FontTable {
  public:
    explicit FontTable(double twips_per_pixel) : twips_per_pixel_(twips_per_pixel) {}

    // The fonts of a window about to be built: fontconfig is set up for their faces, and each
    // is opened at its size now, so that none is looked up while the window draws.
    void prepare(std::span<const Font> fonts);

    // Registers the face with FLTK the first time it is asked for, and opens it at the size.
    FlFont get(const Font& font);

    // What fontconfig gave for each face and size opened, one line each: the face as FLTK
    // names it, the pixel size, then the file and the properties that decide its pixels.
    std::vector<std::string> describe() const;

  private:
    Face face_of(const Font& font) const;
    Fl_Font registered(const Face& face);

    double twips_per_pixel_;
    FontConfig config_;
    std::map<std::tuple<std::string, bool, bool>, Fl_Font> faces_;
    std::deque<std::string> names_;  // FLTK keeps the pointers it is given
    std::set<std::pair<Fl_Font, Fl_Fontsize>> opened_;
};

}  // namespace forms::fltk
