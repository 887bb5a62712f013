// The faces that stand in for the ones a form definition or a picture names. The programs were
// written for faces that a free desktop does not have; each known face has an installed family
// with the same role (and, where one exists, the same metrics) and a generic family for the
// browser's last resort. A face not in the table stands for itself, as a sans face.
#pragma once

#include <string>
#include <string_view>

namespace forms::typeface {

// CSS's generic families, the last entry of a page's fallback list.
enum class Generic { SansSerif, Serif, Monospace };

struct StandIn {
    std::string_view face;    // as definitions and pictures name it (matched ignoring ASCII case)
    std::string_view family;  // the installed family drawn in its place
    Generic generic;
};

// The table's entry for a face, or nullptr when the face stands for itself.
const StandIn* stand_in(std::string_view face);

// The family to ask the font system for: the stand-in's, else the face itself.
std::string installed_family(std::string_view face);

// The face's generic family: the stand-in's, else sans-serif.
Generic generic_family(std::string_view face);

// A CSS font-family value: the installed family, then the face itself (a browser that has it),
// then the generic family. Each name is a quoted CSS string, so any face name is safe in it.
std::string css_family_list(std::string_view face);

}  // namespace forms::typeface
