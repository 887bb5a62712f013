// Sample with one design value changed so that its load fails: the ball is far taller than its
// box, and ScaleHeight minus its Height lies outside the Integer range. The program must report
// the overflow and end before its window is ever shown.
#include <forms/fltk/start.h>

#include <cstdio>
#include <regex>
#include <string>

#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    static std::string definition(project.forms.front().definition);
    std::smatch height;
    if (!std::regex_search(definition, height,
                           std::regex(R"(Shape shpBall \{[^}]*?Height:\s*(\d+))"))) {
        std::fprintf(stderr, "SampleFaulty: the definition has no shpBall Height to change\n");
        return 2;
    }
    definition.replace(height.position(1), height.length(1), "40000");
    project.forms.front().definition = definition;
    forms::fltk::start(std::move(project));
}
