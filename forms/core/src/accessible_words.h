// The fields of a program's descriptions and announcements (forms/accessible_names.h) read
// against a window's controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/accessible.h"
#include "forms/accessible_names.h"

namespace forms::accessible {

std::string fill_fields(std::string_view text, const Tree& tree,
                        const std::vector<ColourName>& colours);

}  // namespace forms::accessible
