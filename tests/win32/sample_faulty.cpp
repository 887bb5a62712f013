// Sample with a fault, to see how the Windows program reports a run-time error: the ball is far
// taller than its box, so the load's ScaleHeight minus Height lies outside the Integer range, and
// the report comes before any window.
#include <cstdio>

#include "forms/win32/start.h"
#include "project.h"
#include "tall_ball.h"

int main() {
    forms::ProjectDescription project = sample::project();
    if (!sample::make_ball_too_tall(project)) {
        std::fprintf(stderr, "SampleFaulty: the definition has no shpBall Height to change\n");
        return 2;
    }
    forms::win32::start(std::move(project));
}
