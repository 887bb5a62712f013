// Sample with its ball's picture framed and at its own size, to see the real window draw both.
#include <cstdio>

#include "forms/fltk/start.h"
#include "framed_ball.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    if (!sample::frame_the_ball(project)) {
        std::fprintf(stderr, "SampleFramed: the definition has no stretched imgBall\n");
        return 2;
    }
    forms::fltk::start(std::move(project));
}
