// The variant of Sample the framed-picture tests share: the ball's picture framed (BorderStyle 1)
// and at its own size (Stretch False), where the program's own pictures are stretched and have
// no border; the other five pictures stay as the program has them.
#pragma once

#include <regex>
#include <string>

#include "forms/runtime.h"

namespace sample {

// Whether the definition had a stretched imgBall to change.
inline bool frame_the_ball(forms::ProjectDescription& project) {
    static std::string definition;
    definition = project.forms.front().definition;
    std::smatch image;
    if (!std::regex_search(definition, image, std::regex(R"(Image imgBall \{)"))) return false;
    const auto at = static_cast<std::size_t>(image.position(0) + image.length(0));
    const std::string stretched = "Stretch: True";
    const auto stretch = definition.find(stretched, at);
    if (stretch == std::string::npos) return false;
    definition.replace(stretch, stretched.size(), "Stretch: False");
    definition.insert(at, " BorderStyle: 1 ");
    project.forms.front().definition = definition;
    return true;
}

}  // namespace sample
