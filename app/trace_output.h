// Where `Sample --trace` writes the event log: standard output, a line at a time.
#pragma once

#include <string_view>

namespace sample {

// Writes the whole line to standard output at once; false when it cannot (a closed pipe, a
// full disk), after saying so once on standard error. A closed pipe must not end the program:
// call ignore_broken_pipes() first.
bool write_trace_line(std::string_view line);
void ignore_broken_pipes();

}  // namespace sample
