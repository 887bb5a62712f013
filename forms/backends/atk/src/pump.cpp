// GLib's main context on the program's event loop: the bridge's D-Bus traffic is dispatched in
// short non-blocking passes, and between them the loop watches the context's descriptors and
// its next timeout, so that nothing wakes while the bus is quiet.
#include <poll.h>

#include <map>
#include <utility>
#include <vector>

#include "adapter.h"

namespace forms::atk {

void AtkAdapter::schedule_pump() {
    if (pump_scheduled_ || pumping_) return;
    pump_scheduled_ = true;
    host_.defer([this] {
        pump_scheduled_ = false;
        pump();
    });
}

Waits drain(GMainContext* context, int rounds) {
    std::vector<GPollFD> fds(8);
    for (int round = 0; round < rounds; ++round) {
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        int timeout = -1;
        gint n = 0;
        while ((n = g_main_context_query(context, priority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
               static_cast<gint>(fds.size())) {
            fds.resize(static_cast<std::size_t>(n));
        }
        for (gint i = 0; i < n; ++i) fds[static_cast<std::size_t>(i)].revents = 0;
        if (n > 0) poll(reinterpret_cast<pollfd*>(fds.data()), static_cast<nfds_t>(n), 0);
        if (g_main_context_check(context, priority, fds.data(), n) == 0) {
            // Nothing ready: what this query asked for, after the last dispatch, is what to
            // wait for.
            fds.resize(static_cast<std::size_t>(n));
            return {false, std::move(fds), timeout};
        }
        g_main_context_dispatch(context);
    }
    // Still busy: what the sources wait for is known only after another query, in the next pass.
    return {true, {}, -1};
}

// One non-blocking pass of GLib's main context: dispatch what is ready, then hand the
// descriptors and the next timeout it waits for to the program's event loop. A context that
// stays busy gets another pass from the loop, after the program's own events.
void AtkAdapter::pump() {
    pumping_ = true;
    Waits waits = drain(context_, 16);
    pumping_ = false;
    if (waits.busy) {
        schedule_pump();
        return;
    }
    watch_sources(waits.fds, waits.timeout);
}

void AtkAdapter::watch_sources(const std::vector<GPollFD>& fds, int timeout) {
    std::map<int, int> wanted;
    for (const GPollFD& fd : fds) {
        int events = 0;
        if (fd.events & G_IO_IN) events |= Readable;
        if (fd.events & G_IO_OUT) events |= Writable;
        if (fd.events & (G_IO_ERR | G_IO_HUP | G_IO_PRI)) events |= Failed;
        wanted[fd.fd] |= events;
    }
    for (const auto& [fd, events] : watched_) {
        if (!wanted.contains(fd)) host_.watch(fd, 0, {});
    }
    for (const auto& [fd, events] : wanted) {
        const auto old = watched_.find(fd);
        if (old != watched_.end() && old->second == events) continue;
        host_.watch(fd, events, [this] { pump(); });
    }
    watched_ = std::move(wanted);
    if (timeout >= 0) {
        host_.wake_after(timeout / 1000.0, [this] { pump(); });
    } else {
        host_.wake_after(-1, {});
    }
}

}  // namespace forms::atk
