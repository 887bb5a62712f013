// What each write of a timer's Enabled and Interval does to its count. The rule is the runtime's,
// so the same table runs on the headless clock (the ticks the program sees) and on a backend that
// only records what it is told to do (the clock's commands every backend executes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/headless/headless.h"

namespace {

using forms::Prop;

struct Step {
    enum class What { Enabled, Interval, Close };
    long long at;  // milliseconds on the clock
    What what;
    forms::Long value = 0;  // Enabled: 0 or 1
};

struct Case {
    const char* name;
    bool enabled;          // in the definition
    forms::Long interval;  // in the definition
    std::vector<Step> steps;
    std::vector<long long> ticks;       // until kHorizon
    std::vector<std::string> commands;  // what the backend is told, in order
};

constexpr long long kHorizon = 700;
using W = Step::What;

const std::vector<Case> kCases = {
    {"a timer enabled in its definition runs from the start",
     true,
     100,
     {},
     {100, 200, 300, 400, 500, 600, 700},
     {"start 100"}},
    {"a timer disabled in its definition waits", false, 100, {}, {}, {}},
    {"Enabled True again on a running timer keeps its rhythm",
     true,
     100,
     {{250, W::Enabled, 1}},
     {100, 200, 300, 400, 500, 600, 700},
     {"start 100"}},
    {"Enabled False stops it; True counts a whole interval from the write",
     true,
     100,
     {{250, W::Enabled, 0}, {420, W::Enabled, 1}},
     {100, 200, 520, 620},
     {"start 100", "stop", "start 100"}},
    {"Enabled False on a stopped timer tells the clock nothing",
     false,
     100,
     {{250, W::Enabled, 0}},
     {},
     {}},
    {"Interval rewritten with its own value counts afresh",
     true,
     100,
     {{250, W::Interval, 100}},
     {100, 200, 350, 450, 550, 650},
     {"start 100", "start 100"}},
    {"a new Interval counts from the write",
     true,
     100,
     {{250, W::Interval, 300}},
     {100, 200, 550},
     {"start 100", "start 300"}},
    {"Interval 0 stops it; a positive one starts it again",
     true,
     100,
     {{250, W::Interval, 0}, {400, W::Interval, 150}},
     {100, 200, 550, 700},
     {"start 100", "stop", "start 150"}},
    {"Interval written while disabled waits for Enabled",
     false,
     100,
     {{250, W::Interval, 200}, {300, W::Enabled, 1}},
     {500, 700},
     {"start 200"}},
    {"Enabled True with Interval 0 does not run", false, 0, {{250, W::Enabled, 1}}, {}, {}},
    {"closing the window stops a running timer",
     true,
     100,
     {{250, W::Close}},
     {100, 200},
     {"start 100", "stop"}},
};

struct TimerForm : forms::Form {};

forms::ProjectDescription project(const Case& c, std::string& definition,
                                  std::function<void()> on_tick) {
    definition = std::string("Form frmTest {\n    Timer timA { Enabled: ") +
                 (c.enabled ? "True" : "False") + " Interval: " + std::to_string(c.interval) +
                 " }\n}\n";
    forms::ProjectDescription d;
    d.title = "Test";
    d.startup_form = "frmTest";
    d.forms.push_back({"frmTest",
                       "test.form",
                       definition,
                       [] { return std::make_unique<TimerForm>(); },
                       {{"timA_Timer", [on_tick](forms::Form&) { on_tick(); }}}});
    return d;
}

void apply(forms::Runtime& runtime, const Step& step) {
    forms::Control& timer = *runtime.startup_window()->find("timA");
    switch (step.what) {
        case W::Enabled:
            runtime.set(timer, Prop::Enabled, step.value != 0 ? forms::True : forms::False);
            break;
        case W::Interval:
            runtime.set(timer, Prop::Interval, forms::Long{step.value});
            break;
        case W::Close:
            runtime.user_close(*runtime.startup_window());
            break;
    }
}

TEST(TimerRewrites, TickOnTheHeadlessClock) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<long long> ticks;
        std::string definition;
        forms::headless::Session* session = nullptr;
        forms::headless::Session s(
            project(c, definition, [&] { ticks.push_back(session->backend().now()); }));
        session = &s;
        ASSERT_TRUE(s.start());
        for (const Step& step : c.steps) {
            s.advance(step.at - s.backend().now());
            apply(s.runtime(), step);
        }
        s.advance(kHorizon - s.backend().now());
        EXPECT_EQ(ticks, c.ticks);
    }
}

// Keeps no clock: it writes down what it is told.
class RecordingBackend final : public forms::Backend {
  public:
    double twips_per_pixel() const override { return 15; }
    void window_created(forms::Window&) override {}
    void show(forms::Window&) override {}
    void property_changed(forms::Control&, Prop) override {}
    void start_timer(forms::Control&, long interval) override {
        commands.push_back("start " + std::to_string(interval));
    }
    void stop_timer(forms::Control&) override { commands.push_back("stop"); }
    void beep() override {}
    void report(const forms::Report&) override {}
    int run_event_loop() override { return 0; }
    void end(int) override {}

    std::vector<std::string> commands;
};

TEST(TimerRewrites, TellTheBackendOnlyToStartOrStop) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string definition;
        RecordingBackend backend;
        forms::Runtime runtime(project(c, definition, [] {}), backend);
        ASSERT_TRUE(runtime.start());
        for (const Step& step : c.steps) apply(runtime, step);
        EXPECT_EQ(backend.commands, c.commands);
    }
}

// A backend may hand over a tick it had queued before the timer stopped (Win32 keeps posted
// WM_TIMERs past KillTimer): the runtime raises it only while the timer runs, which is when the
// backend was last told to start it.
TEST(TimerRewrites, ALateTickIsRaisedOnlyWhileTheTimerRuns) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string definition;
        RecordingBackend backend;
        int raised = 0;
        forms::Runtime runtime(project(c, definition, [&] { ++raised; }), backend);
        ASSERT_TRUE(runtime.start());
        for (const Step& step : c.steps) apply(runtime, step);
        const bool runs = !c.commands.empty() && c.commands.back().starts_with("start");
        runtime.timer_tick(*runtime.startup_window()->find("timA"));
        EXPECT_EQ(raised, runs ? 1 : 0);
    }
}

}  // namespace
