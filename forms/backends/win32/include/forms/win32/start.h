// Starts a program on Windows: the forms runtime on the platform's own controls, then the
// message loop. Never returns; the process ends with the program's exit status.
#pragma once

#include <vector>

#include "forms/event_log.h"
#include "forms/runtime.h"

namespace forms::win32 {

struct StartOptions {
    std::vector<EventObserver*> observers;  // hear the event log from the start on
    // The event log in a second window of its own, beside the program's first one.
    bool events_window = false;
};

[[noreturn]] void start(ProjectDescription description, StartOptions options = {});

// With FORMS_PHASES set in the environment, says on standard error that a step of the start-up
// has ended, in ms since the process was made and with the process's CPU time by then: what
// the window's first paint waits on. The runtime says its own steps; a program may add its
// first ("main", as its entry begins).
void phase(const char* step);

}  // namespace forms::win32
