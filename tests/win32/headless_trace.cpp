// The session the events tests drive in the real window, on the headless runtime: the event
// log's lines as `Sample --trace` writes them, for the tests to compare the real window's with.
//   headless_trace TICKS   with TICKS ticks of the ball's timer between Start and Stop
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/event_wording.h"
#include "forms/headless/headless.h"
#include "project.h"

namespace {

class Printed final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override {
        forms::LogLine line;
        if (wording_.add(entry, line)) std::printf("%s\n", forms::layout(line).c_str());
    }

  private:
    forms::LogWording wording_;
};

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long ticks = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end != '\0' || ticks < 0 || ticks > 100000) {
        std::fprintf(stderr, "usage: headless_trace TICKS\n");
        return 2;
    }
    forms::headless::Session s(sample::project());
    Printed printed;
    s.runtime().add_observer(printed);
    if (!s.start()) return 1;
    s.click("optRed");
    s.click("cmdBall");
    s.advance(100 * ticks);
    s.click("cmdBall");
    s.click("chkBall");
    s.scroll("hsbPick", forms::ScrollAction::LineRight);
    s.click("cmdBeep");
    // Typed a key at a time: the box holds "h", then "hi".
    s.type("txtBox", "h");
    s.type("txtBox", "hi");
    return 0;
}
