// Starts a program on Windows: the forms runtime on the platform's own controls, then the
// message loop. Never returns; the process ends with the program's exit status.
#pragma once

#include "forms/runtime.h"

namespace forms::win32 {

[[noreturn]] void start(ProjectDescription description);

}  // namespace forms::win32
