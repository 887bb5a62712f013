#include "idle_work.h"

#include <FL/Fl.H>

#include <utility>

namespace forms::fltk {

IdleWork::~IdleWork() {
    if (scheduled_) Fl::remove_idle(run_one, this);
}

void IdleWork::add(std::function<void()> step) {
    steps_.push_back(std::move(step));
    schedule();
}

void IdleWork::start() {
    started_ = true;
    schedule();
}

void IdleWork::schedule() {
    if (!started_ || scheduled_ || steps_.empty()) return;
    scheduled_ = true;
    // FLTK calls an idle callback once a turn of its loop, after the turn's timeouts and
    // before it reads what the display sent: one step a turn. (Timeouts due at once would all
    // run in one turn.)
    Fl::add_idle(run_one, this);
}

void IdleWork::run_one(void* data) {
    auto* self = static_cast<IdleWork*>(data);
    if (!self->steps_.empty()) {
        std::function<void()> step = std::move(self->steps_.front());
        self->steps_.pop_front();
        step();
    }
    if (self->steps_.empty()) {
        Fl::remove_idle(run_one, self);
        self->scheduled_ = false;
    }
}

}  // namespace forms::fltk
