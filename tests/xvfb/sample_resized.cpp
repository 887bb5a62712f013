// Sample whose "Beep!" button halves its own Width when clicked, instead of beeping: the program
// itself writes only the ball's Top, so this shows that the real window follows a run-time write
// of any place or size.
#include <algorithm>
#include <cstdio>

#include "forms/fltk/start.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    auto& bindings = project.forms.front().bindings;
    const auto beep = std::find_if(bindings.begin(), bindings.end(), [](const forms::Binding& b) {
        return b.name == "cmdBeep_Click";
    });
    if (beep == bindings.end()) {
        std::fprintf(stderr, "SampleResized: the program has no cmdBeep_Click\n");
        return 2;
    }
    beep->handler = [](forms::Form& form) {
        forms::Window& window = form.window();
        forms::Control& button = *window.find("cmdBeep");
        window.runtime().set(button, forms::Prop::Width,
                             forms::Single{button.single(forms::Prop::Width) / 2});
    };
    forms::fltk::start(std::move(project));
}
