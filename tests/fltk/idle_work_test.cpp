// The backend's work at idle, run by FLTK's event loop without a display: nothing before the
// window has been painted, then one step a turn of the loop, so that what the loop has to do
// meanwhile (the user's events, timers) is not held up behind all the steps.
#include "idle_work.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using forms::fltk::IdleWork;

// Turns of the event loop, each with a timer due at once that says it ran.
void turns(int count, std::vector<std::string>& log) {
    for (int i = 0; i < count; ++i) {
        Fl::add_timeout(
            0, [](void* data) { static_cast<std::vector<std::string>*>(data)->push_back("tick"); },
            &log);
        Fl::wait(0);
    }
}

TEST(IdleWork, WaitsForTheStartThenRunsOneStepATurnInOrder) {
    std::vector<std::string> log;
    IdleWork work;
    work.add([&] { log.push_back("first"); });
    work.add([&] { log.push_back("second"); });
    turns(2, log);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick"})) << "a step ran before the start";
    work.start();
    work.add([&] {
        log.push_back("third");
        work.add([&] { log.push_back("added by a step"); });
    });
    log.clear();
    turns(5, log);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "first", "tick", "second", "tick", "third",
                                             "tick", "added by a step", "tick"}));
    EXPECT_FALSE(work.pending());
}

TEST(IdleWork, AStepAddedOnceAllRanStillRuns) {
    std::vector<std::string> log;
    IdleWork work;
    work.start();
    turns(1, log);
    work.add([&] { log.push_back("late"); });
    log.clear();
    turns(2, log);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "late", "tick"}));
}

TEST(IdleWork, StepsLeftWhenItEndsNeverRun) {
    std::vector<std::string> log;
    {
        IdleWork work;
        work.add([&] { log.push_back("step"); });
        work.start();
    }
    turns(2, log);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick"}));
}

}  // namespace
