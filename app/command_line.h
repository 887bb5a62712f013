// Sample's command line, as GNU programs have it: --help and --version, --trace and --events
// (the runtime's event log, for learners), and a short usage message for anything else.
#pragma once

#include <optional>
#include <ostream>
#include <span>

namespace sample {

// What the command line asks of the window's run.
struct Options {
    enum class Trace { Off, Text, Json };
    Trace trace = Trace::Off;  // the event log on standard output
    bool events = false;       // the event log in a window of its own
};

// Empty: the command line asks for the window, with `options`. Otherwise the exit status to end
// with, after the help or the version went to `out`, or a usage message to `err`.
std::optional<int> handle_command_line(std::span<const char* const> arguments, std::ostream& out,
                                       std::ostream& err, Options& options);

}  // namespace sample
