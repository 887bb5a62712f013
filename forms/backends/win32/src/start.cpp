/*
 * Runs a project to its end and exits the process with its status: the backend comes first, then
 * the optional events window, then the runtime that uses both. A standard exception thrown on the
 * way is printed, shown in a message box, and leaves the status at 1.
 */
#include "forms/win32/start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "backend.h"
#include "conversions.h"
#include "events_window.h"

namespace forms::win32 {

void start(ProjectDescription description, StartOptions options) {
    phase("start");
    int status = 1;
    // Copied before the description is moved into the runtime, because the handler below still
    // needs the title.
    const std::string program = description.title;
    try {
        Win32Backend backend(description.title);
        std::unique_ptr<EventsWindow> events;  // outlives the runtime that it hears
        if (options.events_window) {
            events = std::make_unique<EventsWindow>();
            backend.open_beside(*events);
        }
        Runtime runtime(std::move(description), backend);
        for (EventObserver* observer : options.observers) runtime.add_observer(*observer);
        if (events) runtime.add_observer(*events);
        status = runtime.run();
    } catch (const std::exception& error) {
        // A fault of ours: there may be no console to read it in.
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
        MessageBoxW(nullptr, widen(error.what()).c_str(), widen(program).c_str(),
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
    std::exit(status);
}

}  // namespace forms::win32
