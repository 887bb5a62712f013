// Sample that tells on its standard error what its window uses and what its text box holds:
//   "font FACE PIXELS FILE ..."   each font the window opened, once the window is loaded
//   "text TEXT"                   the text box's text after each change, a newline as "\n"
#include <cstdio>
#include <string>

#include "forms/fltk/backend.h"
#include "forms/runtime.h"
#include "project.h"

namespace {

void tell(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main() {
    forms::ProjectDescription project = sample::project();
    forms::fltk::FltkBackend backend(project.title);
    backend.set_icon(project.icon);
    auto& bindings = project.forms.front().bindings;
    for (auto& binding : bindings) {
        if (binding.name != "Form_Load") continue;
        binding.handler = [&backend, load = binding.handler](forms::Form& form) {
            load(form);
            for (const std::string& font : backend.fonts_in_use()) tell("font " + font);
        };
    }
    bindings.push_back({"txtBox_Change", [](forms::Form& form) {
                            for (const auto& control : form.window().controls()) {
                                if (control->name() != "txtBox") continue;
                                const forms::Value text = control->get(forms::Prop::Text);
                                tell("text " + escaped(std::get<std::string>(text)));
                            }
                        }});
    forms::Runtime runtime(std::move(project), backend);
    return runtime.run();
}
