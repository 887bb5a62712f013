// The adapter's passes of GLib's main context: a context that stays busy is handed back to the
// program's loop rather than drained for ever, and what a pass says to wait for is what the
// sources asked for after the last dispatch.
#include <glib-unix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "../../forms/backends/atk/src/adapter.h"

namespace {

using forms::atk::drain;
using forms::atk::Waits;

// GLib's own cast of a descriptor callback to the generic one, through a function of no arguments.
template <class F>
GSourceFunc source_func(F* f) {
    return reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(f));
}

struct Context {
    GMainContext* context = g_main_context_new();
    int pipe_fds[2] = {-1, -1};
    GSource* reader = nullptr;

    Context() {
        g_main_context_acquire(context);
        EXPECT_EQ(pipe(pipe_fds), 0);
        reader = g_unix_fd_source_new(pipe_fds[0], G_IO_IN);
        g_source_set_callback(
            reader, source_func(+[](gint, GIOCondition, gpointer) { return gboolean{TRUE}; }),
            nullptr, nullptr);
        g_source_attach(reader, context);
    }
    ~Context() {
        g_source_destroy(reader);
        g_source_unref(reader);
        g_main_context_release(context);
        g_main_context_unref(context);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }

    // An idle source ready for `rounds` dispatches, then gone after calling `last`.
    struct Busy {
        int rounds;
        int dispatched = 0;
        std::function<void()> last;
    };
    void add_busy(Busy& busy) {
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                auto& b = *static_cast<Busy*>(data);
                if (++b.dispatched < b.rounds) return G_SOURCE_CONTINUE;
                if (b.last) b.last();
                return G_SOURCE_REMOVE;
            },
            &busy, nullptr);
        g_source_attach(idle, context);
        g_source_unref(idle);
    }

    void expect_watches_only_what_sources_ask(const Waits& waits) const {
        for (const GPollFD& fd : waits.fds) {
            EXPECT_NE(fd.events, 0) << "a descriptor to watch for nothing: fd " << fd.fd;
        }
        if (!waits.busy) {
            const bool reader_watched =
                std::any_of(waits.fds.begin(), waits.fds.end(), [this](const GPollFD& fd) {
                    return fd.fd == pipe_fds[0] && (fd.events & G_IO_IN);
                });
            EXPECT_TRUE(reader_watched);
        }
    }
};

TEST(Pump, TwentyBusyRoundsAreDispatchedOverTwoPassesAndLeaveTheReaderWatched) {
    Context c;
    Context::Busy busy{20, 0, {}};
    c.add_busy(busy);

    const Waits first = drain(c.context, 16);
    EXPECT_TRUE(first.busy);
    EXPECT_EQ(busy.dispatched, 16);
    c.expect_watches_only_what_sources_ask(first);

    const Waits second = drain(c.context, 16);
    EXPECT_FALSE(second.busy);
    EXPECT_EQ(busy.dispatched, 20);
    EXPECT_EQ(second.timeout, -1) << "nothing is timed: no wake-up is due";
    c.expect_watches_only_what_sources_ask(second);
}

TEST(Pump, TheTimeoutToWaitForIsTheOneAskedForAfterTheLastDispatch) {
    // The busy source's last dispatch arms a 5 s timeout: the pass must report that, not the
    // zero the busy source asked for before it was dispatched.
    struct Case {
        int busy_rounds;
        int passes;
    } cases[] = {{1, 1}, {15, 1}, {16, 2}, {20, 2}, {40, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.busy_rounds);
        Context c;
        Context::Busy busy{k.busy_rounds, 0, [&c] {
                               GSource* t = g_timeout_source_new(5000);
                               g_source_set_callback(
                                   t, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
                                   nullptr, nullptr);
                               g_source_attach(t, c.context);
                               g_source_unref(t);
                           }};
        c.add_busy(busy);
        Waits waits;
        int passes = 0;
        do {
            waits = drain(c.context, 16);
            ++passes;
            c.expect_watches_only_what_sources_ask(waits);
        } while (waits.busy && passes < 10);
        EXPECT_EQ(passes, k.passes);
        EXPECT_EQ(busy.dispatched, k.busy_rounds);
        EXPECT_GT(waits.timeout, 4000);
        EXPECT_LE(waits.timeout, 5000);
    }
}

TEST(Pump, AReadyDescriptorIsDispatchedInTheSamePass) {
    Context c;
    int reads = 0;
    g_source_set_callback(c.reader, source_func(+[](gint fd, GIOCondition, gpointer data) {
                              char byte = 0;
                              if (read(fd, &byte, 1) == 1) ++*static_cast<int*>(data);
                              return gboolean{G_SOURCE_CONTINUE};
                          }),
                          &reads, nullptr);
    ASSERT_EQ(write(c.pipe_fds[1], "ab", 2), 2);
    const Waits waits = drain(c.context, 16);
    EXPECT_FALSE(waits.busy);
    EXPECT_EQ(reads, 2);
    c.expect_watches_only_what_sources_ask(waits);
}

}  // namespace
