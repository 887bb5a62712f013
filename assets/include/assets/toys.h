// The six toy pictures, placeable Windows metafiles compiled into the program. Their names are
// ball, bear, doll, top, wagon and trike; each is made by wmfgen from assets/toys/NAME.txt.
#pragma once

#include <span>

#include "forms/embedded.h"

namespace assets::toys {

std::span<const forms::embedded::File> files();

}  // namespace assets::toys
