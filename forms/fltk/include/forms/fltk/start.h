// Starts a program on the real display: the FLTK backend and the forms runtime, then the
// event loop. Never returns; the process ends with the program's exit status.
#pragma once

#include "forms/runtime.h"

namespace forms::fltk {

[[noreturn]] void start(ProjectDescription description);

}  // namespace forms::fltk
