// Where `Sample --trace` writes the event log: standard output, a line at a time.
#pragma once

#include <string_view>

namespace sample {

// Writes the whole line to standard output at once; false when it cannot (a closed pipe, a
// full disk), after saying so once on standard error. On Windows the line ends with CR LF, as
// the platform's text does, and a program without standard output writes to the console it
// was started from, if any.
bool write_trace_line(std::string_view line);
#ifndef _WIN32
// A closed pipe must not end the program: called before the first line.
void ignore_broken_pipes();
#endif

}  // namespace sample
