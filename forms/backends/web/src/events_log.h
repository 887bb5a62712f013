// The event log beside the window in the page (js/events.js): the runtime's record listed live
// while the learner shows it, and nothing of it attached while nobody looks.
#pragma once

#include "forms/runtime.h"

namespace forms::web {

// The runtime the log listens to once shown; the page's "Show events" button works from now on.
void events_ready(Runtime& runtime);

}  // namespace forms::web
