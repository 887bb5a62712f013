// Starts a program in a web page: the forms runtime on DOM controls and Canvas drawing.
#pragma once

#include "forms/runtime.h"

namespace forms::web {

// Builds the program's window in the page and returns, leaving the program running: the
// browser's event loop delivers the user's actions and the timers' ticks from then on. For tests,
// the page's address can make one property call fail, "?fault=CONTROL.PROPERTY.read" or
// ".write", optionally followed by ".N", the calls that still succeed first.
void start(ProjectDescription description);

}  // namespace forms::web
