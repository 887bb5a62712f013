// What a program tells screen readers about its controls beyond what they show: a name for a
// control without a caption or label of its own, and the controls whose shown value another
// sets. Each form's table lives in the program, beside its handlers' bindings.
#pragma once

#include <string>
#include <vector>

namespace forms::accessible {

struct Naming {
    std::string control;                  // as in the form's definition: "picChart"
    std::string name;                     // empty: the control keeps the name it has
    std::vector<std::string> controls{};  // the controls whose value this one sets
};

}  // namespace forms::accessible
