// The six toy pictures, placeable Windows metafiles compiled into the program. Their names are
// ball, bear, doll, top, wagon and trike; each is made by wmfgen from assets/toys/NAME.txt.
#pragma once

#include <span>

#include "embedded/embedded.h"

namespace assets::toys {

std::span<const embedded::File> files();

}  // namespace assets::toys
