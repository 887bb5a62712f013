// The fault the faulty Samples share: the ball made far taller than its box, so that the load's
// ScaleHeight minus Height lies outside the Integer range and the report comes before any window.
#pragma once

#include <regex>
#include <string>

#include "forms/runtime.h"

namespace sample {

// Whether the definition had a ball's Height to change.
inline bool make_ball_too_tall(forms::ProjectDescription& project) {
    static std::string definition;
    definition = project.forms.front().definition;
    std::smatch height;
    if (!std::regex_search(definition, height,
                           std::regex(R"(Shape shpBall \{[^}]*?Height:\s*(\d+))"))) {
        return false;
    }
    definition.replace(height.position(1), height.length(1), "40000");
    project.forms.front().definition = definition;
    return true;
}

}  // namespace sample
