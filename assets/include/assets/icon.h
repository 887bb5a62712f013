// The program's icon file, compiled into the executable.
#pragma once

#include <span>

#include "forms/embedded.h"

namespace assets::icon {

// One file, named "Sample.ico": the icon group of the program, three images.
std::span<const forms::embedded::File> files();

}  // namespace assets::icon
