// Starts a program on the real display: the FLTK backend and the forms runtime, then the
// event loop. Never returns; the process ends with the program's exit status.
#pragma once

#include <optional>
#include <vector>

#include "forms/event_log.h"
#include "forms/fltk/backend.h"
#include "forms/runtime.h"

namespace forms::fltk {

struct StartOptions {
    std::vector<EventObserver*> observers;  // hear the event log from the start on
    // The event log in a second window of its own, beside the program's first one.
    bool events_window = false;
    // How long the display's server may take to answer, as the program's own setting gives it
    // (FltkBackend); none: FORMS_DISPLAY_TIMEOUT's, else 10 seconds.
    std::optional<NamedSetting> display_timeout;
};

[[noreturn]] void start(ProjectDescription description, StartOptions options = {});

}  // namespace forms::fltk
