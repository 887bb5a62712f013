// The program's icon file, compiled into the executable.
#pragma once

#include <span>

#include "embedded/embedded.h"

namespace assets::icon {

// One file, named "Sample.ico": the icon group of the program, three images.
std::span<const embedded::File> files();

}  // namespace assets::icon
