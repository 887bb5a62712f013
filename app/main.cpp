// Sample's entry: answers --help and --version, or hands the program to the forms runtime,
// which runs it to the end, with the runtime's event log shown where the command line asks.
#include <cstdlib>
#include <iostream>
#include <optional>

#include "command_line.h"
#include "forms/event_wording.h"
#include "forms/fltk/start.h"
#include "project.h"
#include "trace_output.h"

int main(int argc, char** argv) {
    sample::Options options;
    if (const auto status =
            sample::handle_command_line({argv, std::size_t(argc)}, std::cout, std::cerr, options)) {
        return *status;
    }
    forms::fltk::StartOptions start;
    start.events_window = options.events;
    // The program's own name for the runtime's display timeout, as its manual page has it.
    if (const char* timeout = std::getenv("SAMPLE_DISPLAY_TIMEOUT")) {
        start.display_timeout = forms::fltk::NamedSetting{"SAMPLE_DISPLAY_TIMEOUT", timeout};
    }
    std::optional<forms::LogWriter> trace;
    if (options.trace != sample::Options::Trace::Off) {
        sample::ignore_broken_pipes();
        trace.emplace(options.trace == sample::Options::Trace::Json
                          ? forms::LogWriter::Format::Json
                          : forms::LogWriter::Format::Text,
                      sample::write_trace_line);
        start.observers.push_back(&*trace);
    }
    forms::fltk::start(sample::project(), std::move(start));
}
