// Starts a program in a web page: the forms runtime on DOM controls and Canvas drawing.
#pragma once

#include <functional>

#include "forms/runtime.h"

namespace forms::web {

// Builds the program's window in the page and returns, leaving the program running: the
// browser's event loop delivers the user's actions and the timers' ticks from then on.
void start(ProjectDescription description);
// The same, with `prepare` given the runtime before the program starts (the page's test build
// injects faults there); what it throws is said on the console and the program starts anyway.
void start(ProjectDescription description, const std::function<void(Runtime&)>& prepare);

}  // namespace forms::web
