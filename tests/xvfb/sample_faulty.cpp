// Sample with a fault, to see how the real window reports a run-time error:
//   SampleFaulty load   the ball is far taller than its box, so the load's ScaleHeight minus
//                       Height lies outside the Integer range: the report comes before any window.
//   SampleFaulty tick   the ball's Top refuses its third write by a tick: the report comes over
//                       the shown window once "Start" has been clicked.
#include <cstdio>
#include <string_view>

#include "forms/fltk/backend.h"
#include "forms/fltk/start.h"
#include "forms/test_hooks.h"
#include "project.h"
#include "tall_ball.h"

namespace {

int load_fault(forms::ProjectDescription project) {
    if (!sample::make_ball_too_tall(project)) {
        std::fprintf(stderr, "SampleFaulty: the definition has no shpBall Height to change\n");
        return 2;
    }
    forms::fltk::start(std::move(project));
}

int tick_fault(forms::ProjectDescription project) {
    forms::fltk::FltkBackend backend(project.title);
    forms::Runtime runtime(std::move(project), backend);
    // The load writes Top once; the first two ticks write it too.
    forms::TestHooks(runtime).inject({.control = "shpBall",
                                      .prop = forms::Prop::Top,
                                      .access = forms::Access::Write,
                                      .skip = 3});
    return runtime.run();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "load";
    if (mode == "load") return load_fault(sample::project());
    if (mode == "tick") return tick_fault(sample::project());
    std::fprintf(stderr, "usage: SampleFaulty load|tick\n");
    return 2;
}
