// The page of Sample with its ball's picture framed and at its own size, for the page's image
// tests: the other pictures stay stretched and unframed.
#include <cstdio>

#include "forms/web/start.h"
#include "framed_ball.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    if (!sample::frame_the_ball(project)) {
        std::fprintf(stderr, "SampleFramed: the definition has no stretched imgBall\n");
        return 2;
    }
    forms::web::start(std::move(project));
}
