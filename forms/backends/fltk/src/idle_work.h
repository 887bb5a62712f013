// What start-up leaves undone so that the window shows sooner, done once it shows: one step at
// a time from the event loop, the user's events and the window's repaints taken between steps,
// so that none of it waits for the user's first touch of a control.
#pragma once

#include <deque>
#include <functional>

namespace forms::fltk {

class IdleWork {
  public:
    IdleWork() = default;
    ~IdleWork();
    IdleWork(const IdleWork&) = delete;
    IdleWork& operator=(const IdleWork&) = delete;

    // A step, run after those added before it.
    void add(std::function<void()> step);
    // The steps begin; called once the window has been painted. Steps added later run too.
    void start();
    // Whether steps are waiting.
    bool pending() const { return !steps_.empty(); }

  private:
    static void run_one(void* self);
    void schedule();

    std::deque<std::function<void()>> steps_;
    bool started_ = false;
    bool scheduled_ = false;  // FLTK calls run_one when idle
};

}  // namespace forms::fltk
