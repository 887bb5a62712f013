// Everything the forms runtime starts Sample from: its settled choices, its one form and the
// binding of that form's handlers.
#pragma once

#include "forms/runtime.h"

namespace sample {

forms::ProjectDescription project();

}  // namespace sample
