// What tests, and the page's test builds, do to a runtime that a program never does: make
// chosen property calls fail, make a form's creation fail, and watch every call the program
// makes. Kept apart from Runtime's own interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "forms/control.h"
#include "forms/runtime.h"

namespace forms {

class TestHooks {
  public:
    explicit TestHooks(Runtime& runtime) : runtime_(runtime) {}

    // The property calls the fault names fail, after its `skip` calls that still succeed.
    void inject(Fault fault) { runtime_.faults_.push_back(std::move(fault)); }
    // Creating the named form fails, as when the system cannot make its window.
    void fail_creation(std::string form_name) { runtime_.failing_creation_ = std::move(form_name); }
    // Every read, write, beep and handler of the program goes to `trace`; empty: none.
    void set_trace(std::function<void(const TraceEntry&)> trace) {
        if (runtime_.test_trace_) runtime_.remove_observer(*runtime_.test_trace_);
        runtime_.test_trace_.reset();
        if (!trace) return;
        runtime_.test_trace_ = std::make_unique<Trace>(std::move(trace));
        runtime_.add_observer(*runtime_.test_trace_);
    }

  private:
    // The event log's entries that the trace has always had, in its shape.
    class Trace final : public EventObserver {
      public:
        explicit Trace(std::function<void(const TraceEntry&)> trace) : trace_(std::move(trace)) {}
        void logged(const LogEntry& e) override {
            using W = TraceEntry::What;
            switch (e.what) {
                case LogEntry::What::HandlerStarted:
                    trace_({W::HandlerStarted, std::string(e.handler), {}, {}});
                    break;
                case LogEntry::What::HandlerEnded:
                    trace_({W::HandlerEnded, std::string(e.handler), {}, {}});
                    break;
                case LogEntry::What::Read:
                    trace_({W::Read, e.control->name(), e.prop, *e.value});
                    break;
                case LogEntry::What::Written:
                    trace_({W::Write, e.control->name(), e.prop, *e.value});
                    break;
                case LogEntry::What::Beep:
                    trace_({W::Beep, {}, {}, {}});
                    break;
                default:
                    break;
            }
        }

      private:
        std::function<void(const TraceEntry&)> trace_;
    };

    Runtime& runtime_;
};

}  // namespace forms
