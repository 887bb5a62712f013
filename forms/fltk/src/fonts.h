// The runtime's font records as FLTK fonts: faces by name through fontconfig, sizes in pixels.
#pragma once

#include <FL/Enumerations.H>

#include <deque>
#include <map>
#include <string>
#include <tuple>

#include "forms/values.h"

namespace forms::fltk {

struct FlFont {
    Fl_Font face;
    Fl_Fontsize size;
};

class FontTable {
  public:
    explicit FontTable(double twips_per_pixel) : twips_per_pixel_(twips_per_pixel) {}

    // Registers the face with FLTK the first time it is asked for.
    FlFont get(const Font& font);

    // The installed face that stands in for a face name of the form definitions.
    static std::string installed_face(const std::string& face);

  private:
    double twips_per_pixel_;
    std::map<std::tuple<std::string, bool, bool>, Fl_Font> faces_;
    std::deque<std::string> names_;  // FLTK keeps the pointers it is given
};

}  // namespace forms::fltk
