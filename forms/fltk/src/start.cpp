#include "forms/fltk/start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>

#include "forms/fltk/backend.h"

namespace forms::fltk {

void start(ProjectDescription description) {
    int status = 1;
    const std::string program = description.title;
    try {
        FltkBackend backend(description.title);
        backend.set_icon(description.icon);
        Runtime runtime(std::move(description), backend);
        status = runtime.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    }
    std::exit(status);
}

}  // namespace forms::fltk
