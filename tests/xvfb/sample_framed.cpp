// Sample with its ball's picture framed (BorderStyle 1), to see the real window draw an image's
// border: the program's own pictures have none.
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
    definition.insert(static_cast<std::size_t>(image.position(0) + image.length(0)),
                      " BorderStyle: 1 ");
    project.forms.front().definition = definition;
    forms::fltk::start(std::move(project));
}
