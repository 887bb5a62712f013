#include "command_line.h"

#include <string_view>

#include "sample_version.h"

namespace sample {

namespace {

constexpr std::string_view usage =
    "Usage: Sample [--help] [--version] [--events] [--trace[=json]]\n";

// Kept in step with the manual page, packaging/Sample.1.
constexpr std::string_view help =
    "Usage: Sample [OPTION]\n"
    "Open a window that shows what the standard controls of a window do: a colour\n"
    "choice, a bouncing ball, a number picker, toy pictures to show and hide, and a\n"
    "button that beeps.\n"
    "\n"
    "      --events        show the runtime's event log live in a second window: each\n"
    "                        event, the handler it ran, every property it read or wrote\n"
    "      --trace         write the same log to standard output as it happens\n"
    "      --trace=json    the same log as JSON, one object a line\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
#ifdef _WIN32
    "Sample /? shows this help too.\n"
    "\n"
    "Exit status:\n"
    " 0  the window was closed, or --help or --version\n"
    " 1  the program stopped on a run-time error\n"
#else
    "The window opens on the X display that DISPLAY names; a display that does not\n"
    "answer within 10 seconds (or SAMPLE_DISPLAY_TIMEOUT seconds) is given up.\n"
    "\n"
    "Exit status:\n"
    " 0  the window was closed, or --help or --version\n"
    " 1  no display could be opened, or the program stopped on a run-time error\n"
#endif
    " 2  the command line was wrong\n";

void print_version(std::ostream& out) {
    out << version::internal_name << " (" << version::product_name << ") "
        << version::product_version << "\n"
        << version::copyright << "\n"
        << "License " << version::license << ": <https://spdx.org/licenses/" << version::license
        << ".html>\n"
        << "This is free software: you are free to change and redistribute it.\n"
        << "There is NO WARRANTY, to the extent permitted by law.\n";
}

int refuse(std::ostream& err, std::string_view what, std::string_view argument) {
    err << "Sample: " << what << " '" << argument << "'\n"
        << usage << "Try 'Sample --help' for more information.\n";
    return 2;
}

// A help or version text that did not reach its reader is a failure, as in GNU programs.
int written(std::ostream& out, std::ostream& err) {
    if (out.flush()) return 0;
    err << "Sample: write error\n";
    return 1;
}

}  // namespace

std::optional<int> handle_command_line(std::span<const char* const> arguments, std::ostream& out,
                                       std::ostream& err, Options& options) {
    bool options_ended = false;
    // arguments[0] is the program's own name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (options_ended || argument == "-" || !argument.starts_with('-')) {
            return refuse(err, "unexpected argument", argument);
        }
        if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            out << help;
            return written(out, err);
        } else if (argument == "--version") {
            print_version(out);
            return written(out, err);
        } else if (argument == "--events") {
            options.events = true;
        } else if (argument == "--trace") {
            options.trace = Options::Trace::Text;
        } else if (argument == "--trace=json") {
            options.trace = Options::Trace::Json;
        } else if (argument.starts_with("--trace=")) {
            return refuse(err, "unknown trace format (text is the default, or json) in", argument);
        } else {
            return refuse(err,
                          argument.starts_with("--") ? "unrecognized option" : "invalid option",
                          argument);
        }
    }
    return std::nullopt;
}

}  // namespace sample
