// Sample with its "Ball" check box grayed (Value 2) at the start, to see how the real window
// shows each of a check box's three values: the program itself only checks and clears them.
#include <cstdio>
#include <regex>
#include <string>

#include "forms/fltk/start.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    static std::string definition(project.forms.front().definition);
    std::smatch box;
    if (!std::regex_search(definition, box, std::regex(R"(CheckBox chkBall \{)"))) {
        std::fprintf(stderr, "SampleGrayed: the definition has no chkBall\n");
        return 2;
    }
    definition.insert(static_cast<std::size_t>(box.position(0) + box.length(0)), " Value: 2 ");
    project.forms.front().definition = definition;
    forms::fltk::start(std::move(project));
}
