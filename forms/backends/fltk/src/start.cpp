/*
 * Runs a project from its description to the end of the process, reporting a standard exception on
 * stderr.
 */
#include "forms/fltk/start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>

#include "forms/fltk/backend.h"

namespace forms::fltk {

void start(ProjectDescription description, StartOptions options) {
    // Stays 1 when an exception ends the run early.
    int status = 1;
    // Copied before the description is moved away, for the error message.
    const std::string program = description.title;
    try {
        FltkBackend backend(description.title, options.display_timeout);
        backend.set_icon(description.icon);
        Runtime runtime(std::move(description), backend);
        for (EventObserver* observer : options.observers) runtime.add_observer(*observer);
        if (options.events_window) runtime.add_observer(backend.events_window());
        status = runtime.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    }
    // Runtime and backend are already destroyed here, in that order.
    std::exit(status);
}

}  // namespace forms::fltk
