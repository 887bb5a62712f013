// Sample with a fault, to see how the Windows program reports a run-time error: the ball is far
// taller than its box, so the load's ScaleHeight minus Height lies outside the Integer range, and
// the report comes before any window.
#include <cstdio>
#include <regex>
#include <string>

#include "forms/win32/start.h"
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
    forms::win32::start(std::move(project));
}
