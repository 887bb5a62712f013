// Sample with its picker's bar reversed (Min 100, Max 0), to see that the Windows bar runs from
// Min at the left as on the other faces, and each of the bar's requests moves it the right way.
#include <cstdio>
#include <regex>
#include <string>

#include "forms/win32/start.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    static std::string definition;
    definition = project.forms.front().definition;
    std::smatch bar;
    if (!std::regex_search(definition, bar,
                           std::regex(R"(HScrollBar hsbPick \{[^}]*?(Max: 100))"))) {
        std::fprintf(stderr, "SampleReversed: the definition has no hsbPick Max to change\n");
        return 2;
    }
    definition.replace(bar.position(1), bar.length(1), "Min: 100  Max: 0");
    project.forms.front().definition = definition;
    forms::win32::start(std::move(project));
}
