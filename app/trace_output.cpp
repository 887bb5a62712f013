#include "trace_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace sample {

bool write_trace_line(std::string_view line) {
    while (!line.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            std::fprintf(stderr, "Sample: the trace stops: %s\n",
                         written < 0 ? std::strerror(errno) : "nothing was written");
            return false;
        }
        line.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace sample
