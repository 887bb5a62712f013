// Starts a program in a web page: the forms runtime on DOM controls and Canvas drawing.
#pragma once

#include "forms/runtime.h"

namespace forms::web {

// Builds the program's window in the page and returns, leaving the program running: the
// browser's event loop delivers the user's actions and the timers' ticks from then on. Test
// builds of the page may inject a failing property call through the address,
// "?fault=CONTROL.PROPERTY.read" or ".write", optionally followed by ".N" calls that succeed first.
void start(ProjectDescription description);

}  // namespace forms::web
