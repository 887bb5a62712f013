// Sample with its ball's picture framed (BorderStyle 1) and at its own size (Stretch False), to
// see the real window draw both: the program's own pictures are stretched and have no border.
#include <cstdio>
#include <regex>
#include <string>

#include "forms/fltk/start.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    static std::string definition(project.forms.front().definition);
    std::smatch image;
    if (!std::regex_search(definition, image, std::regex(R"(Image imgBall \{)"))) {
        std::fprintf(stderr, "SampleFramed: the definition has no imgBall\n");
        return 2;
    }
    const auto at = static_cast<std::size_t>(image.position(0) + image.length(0));
    const std::string stretched = "Stretch: True";
    const auto stretch = definition.find(stretched, at);
    if (stretch == std::string::npos) {
        std::fprintf(stderr, "SampleFramed: imgBall is not stretched\n");
        return 2;
    }
    definition.replace(stretch, stretched.size(), "Stretch: False");
    definition.insert(at, " BorderStyle: 1 ");
    project.forms.front().definition = definition;
    forms::fltk::start(std::move(project));
}
