// Everything the forms runtime starts Sample from: its settled choices and its one form, with
// that form's definition, handlers and pictures.
#pragma once

#include "forms/runtime.h"

namespace sample {

forms::ProjectDescription project();

}  // namespace sample
