// Prints the event log of a session on the headless runtime, one laid-out line a line, for the
// page's suite to compare the page's log with. The session is given as steps, each a word and
// its arguments; the log begins at `observe`:
//   sample_event_script observe click optRed click cmdBall advance 300 scroll hsbPick LineRight
//     drag hsbPick 5 release hsbPick type txtBox hi
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "forms/event_wording.h"
#include "forms/headless/headless.h"
#include "project.h"

namespace {

class Printer final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override {
        forms::LogLine line;
        if (wording_.add(entry, line)) std::cout << forms::layout(line) << '\n';
    }

  private:
    forms::LogWording wording_;
};

int usage(const std::string& why) {
    std::cerr << "sample_event_script: " << why
              << "\nusage: sample_event_script STEP...: observe, click NAME, advance MS, "
                 "scroll NAME LineLeft|LineRight|PageLeft|PageRight, drag NAME VALUE, "
                 "release NAME, type NAME TEXT\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    forms::headless::Session s(sample::project());
    Printer printer;
    if (!s.start()) {
        std::cerr << "sample_event_script: Sample ended during its start\n";
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view step = argv[i];
        const auto argument = [&]() -> std::string {
            if (i + 1 >= argc) return {};
            return argv[++i];
        };
        if (step == "observe") {
            s.runtime().add_observer(printer);
            continue;
        }
        const std::string name = argument();
        if (name.empty()) return usage("no argument to " + std::string(step));
        if (step == "click") {
            s.click(name);
        } else if (step == "advance") {
            s.advance(std::atoll(name.c_str()));
        } else if (step == "release") {
            s.release(name);
        } else if (step == "scroll" || step == "drag" || step == "type") {
            if (i + 1 >= argc) return usage("no second argument to " + std::string(step));
            const std::string value = argument();
            if (step == "drag") {
                s.drag(name, static_cast<forms::Integer>(std::atoi(value.c_str())));
            } else if (step == "type") {
                s.type(name, value);
            } else {
                using forms::ScrollAction;
                static constexpr std::pair<std::string_view, ScrollAction> actions[] = {
                    {"LineLeft", ScrollAction::LineLeft},
                    {"LineRight", ScrollAction::LineRight},
                    {"PageLeft", ScrollAction::PageLeft},
                    {"PageRight", ScrollAction::PageRight},
                };
                const auto* found = std::find_if(std::begin(actions), std::end(actions),
                                                 [&](const auto& a) { return a.first == value; });
                if (found == std::end(actions)) return usage("no scroll action " + value);
                s.scroll(name, found->second);
            }
        } else {
            return usage("no step " + std::string(step));
        }
    }
    return 0;
}
