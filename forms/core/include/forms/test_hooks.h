// What tests, and the page's test builds, do to a runtime that a program never does: make
// chosen property calls fail, make a form's creation fail, and watch every call the program
// makes. Kept apart from Runtime's own interface.
#pragma once

#include <functional>
#include <string>
#include <utility>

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
        runtime_.trace_ = std::move(trace);
    }

  private:
    Runtime& runtime_;
};

}  // namespace forms
