// The runtime's record of what happens, for whoever asks to watch: each event raised, each
// handler started and ended, each property the program reads or writes (or fails to), each beep
// and the run-time error that ends the program, in order and on the runtime's clock. Nothing
// of it is built while nobody watches.
#pragma once

#include <string_view>

#include "forms/schema.h"
#include "forms/values.h"

namespace forms {

class Control;

struct LogEntry {
    enum class What {
        EventRaised,     // control, event; handler: the bound one, empty when there is none
        HandlerStarted,  // handler
        HandlerEnded,    // handler; it returned (a handler that a run-time error stops does not)
        Read,            // control, prop, value
        Written,         // control, prop, previous, value
        ReadRefused,     // control, prop, reason
        WriteRefused,    // control, prop, value (the one the program gave), reason
        Beep,
        RuntimeError,  // reason: the report's message; the program ends
    };
    What what{};
    long long time = 0;  // milliseconds on the runtime's clock
    const Control* control = nullptr;
    Event event{};
    Prop prop{};
    std::string_view handler;
    const Value* value = nullptr;
    const Value* previous = nullptr;
    std::string_view reason;
};
// The names above, as the JSON lines write them: "event", "start", "end", "read", ...
std::string_view what_name(LogEntry::What what);

// An entry and what it points to live only for the call: an observer copies what it keeps.
class EventObserver {
  public:
    virtual ~EventObserver() = default;
    virtual void logged(const LogEntry& entry) = 0;
};

}  // namespace forms
