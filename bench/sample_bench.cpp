// What the runtime and the program cost, measured without a display: start-up (reading the
// definition, creating the 27 controls, running the load) and one tick of the ball, with
// nobody watching the event log, beside the same tick watched and worded.
#include <benchmark/benchmark.h>

#include "forms/event_wording.h"
#include "forms/headless/headless.h"
#include "frm_sample.h"
#include "project.h"

namespace {

void StartUp(benchmark::State& state) {
    for (auto _ : state) {
        forms::headless::Session session(sample::project());
        benchmark::DoNotOptimize(session.start());
    }
}
BENCHMARK(StartUp)->Unit(benchmark::kMicrosecond);

void ReadDefinition(benchmark::State& state) {
    const auto text = sample::frm_sample_definition();
    for (auto _ : state) {
        auto definition = forms::read_definition(text, "frmSample.form");
        benchmark::DoNotOptimize(definition);
    }
}
BENCHMARK(ReadDefinition)->Unit(benchmark::kMicrosecond);

void BallTick(benchmark::State& state) {
    forms::headless::Session session(sample::project());
    session.start();
    session.click("cmdBall");
    for (auto _ : state) session.advance(100);
    if (session.runtime().exit_status()) state.SkipWithError("the program ended");
}
BENCHMARK(BallTick);

// An observer that hears every entry and does nothing with it: what the log itself costs.
class Deaf final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override { benchmark::DoNotOptimize(&entry); }
};

// An observer that words every entry, as the trace and the events window do.
class Wording final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override {
        forms::LogLine line;
        if (wording_.add(entry, line)) benchmark::DoNotOptimize(forms::layout(line));
    }

  private:
    forms::LogWording wording_;
};

template <class Observer>
void BallTickWatched(benchmark::State& state) {
    forms::headless::Session session(sample::project());
    Observer observer;
    session.runtime().add_observer(observer);
    session.start();
    session.click("cmdBall");
    for (auto _ : state) session.advance(100);
    if (session.runtime().exit_status()) state.SkipWithError("the program ended");
}
BENCHMARK_TEMPLATE(BallTickWatched, Deaf);
BENCHMARK_TEMPLATE(BallTickWatched, Wording);

}  // namespace
