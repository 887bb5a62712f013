// Sample.exe with its ball's picture framed and at its own size, to see the window draw both.
#include <cstdio>

#include "forms/win32/start.h"
#include "framed_ball.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    if (!sample::frame_the_ball(project)) {
        std::fprintf(stderr, "SampleFramed: the definition has no stretched imgBall\n");
        return 2;
    }
    forms::win32::start(std::move(project));
}
