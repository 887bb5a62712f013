// Sample's command line, as GNU programs have it: --help and --version, and a short usage
// message for anything else. The program itself takes no arguments.
#pragma once

#include <optional>
#include <ostream>
#include <span>

namespace sample {

// Empty: the command line asks for the window. Otherwise the exit status to end with, after
// the help or the version went to `out`, or a usage message to `err`.
std::optional<int> handle_command_line(std::span<const char* const> arguments, std::ostream& out,
                                       std::ostream& err);

}  // namespace sample
