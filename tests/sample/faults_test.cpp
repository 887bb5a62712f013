// Every property call of every handler, failed in turn: the handler stops at that call, the
// steps before it stay done and the later ones are not made, the report names the handler and
// the call, and the program ends with status 1.
#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Prop;
using forms::TraceEntry;
using forms::headless::Session;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What the program can see and change: every property of every control, and the form's own two
// variables.
using State = std::map<std::string, std::string>;

State state_of(Session& s) {
    State state;
    for (const auto& c : s.window().controls()) {
        for (const auto& info : forms::properties_of(c->kind())) {
            state[c->name() + "." + std::string(forms::prop_name(info.prop))] =
                forms::describe(c->value(info.prop));
        }
    }
    const auto& form = static_cast<const FrmSample&>(*s.window().form());
    state["intBallTop"] = std::to_string(form.ball_top());
    state["intBallDirection"] = std::to_string(form.ball_direction());
    return state;
}

std::vector<std::string> differences(const State& got, const State& want) {
    std::vector<std::string> out;
    for (const auto& [key, value] : want) {
        const auto found = got.find(key);
        const std::string seen = found == got.end() ? "(missing)" : found->second;
        if (seen != value) out.push_back(key + " is " + seen + ", expected " + value);
    }
    return out;
}

// One recorded step of a handler run: the trace line, and the state when it was traced.
struct Step {
    TraceEntry entry;
    std::string line;
    std::string handler;  // the innermost handler running
    State state;
};

struct Scenario {
    const char* name;
    bool load;                             // the action is start-up itself
    std::function<void(Session&)> before;  // after start-up, up to the action; none for the load
    std::function<void(Session&)> act;     // runs the handler whose calls fail
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

const auto click = [](const char* name) { return [name](Session& s) { s.click(name); }; };
const auto ticks = [](int n) { return [n](Session& s) { s.advance(100LL * n); }; };
const auto start_ball = [](Session& s) { s.click("cmdBall"); };
const auto start_ball_then = [](int n) {
    return [n](Session& s) {
        s.click("cmdBall");
        s.advance(100LL * n);
    };
};

const Scenario scenarios[] = {
    {"load", true, nullptr, [](Session& s) { s.start(); }},
    {"optBlack", false, nullptr, click("optBlack")},
    {"optBlue", false, nullptr, click("optBlue")},
    {"optGreen", false, nullptr, click("optGreen")},
    {"optRed", false, nullptr, click("optRed")},
    {"start_the_ball", false, nullptr, start_ball},
    {"stop_the_ball", false, start_ball, click("cmdBall")},
    {"a_tick", false, start_ball, ticks(1)},
    {"the_tick_at_the_top", false, start_ball_then(43), ticks(1)},
    {"the_tick_at_the_bottom", false, start_ball_then(87), ticks(1)},
    {"chkTop", false, nullptr, click("chkTop")},
    {"chkTrike", false, nullptr, click("chkTrike")},
    {"chkWagon", false, nullptr, click("chkWagon")},
    {"chkDoll", false, nullptr, click("chkDoll")},
    {"chkBear", false, nullptr, click("chkBear")},
    {"chkBall", false, nullptr, click("chkBall")},
    {"the_picker_s_arrow", false, nullptr,
     [](Session& s) { s.scroll("hsbPick", forms::ScrollAction::LineRight); }},
    {"the_picker_s_thumb", false, nullptr, [](Session& s) { s.drag("hsbPick", 5); }},
};

class HandlerFaults : public SampleTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    bool is_load() const {
        return GetParam().before == nullptr && std::string(GetParam().name) == "load";
    }

    // A fresh run brought to the action, recording every traced step from there on.
    Session& prepared(std::vector<Step>& steps) {
        Session& s = make();
        if (!is_load()) {
            EXPECT_TRUE(s.start()) << report();
            if (GetParam().before) GetParam().before(s);
        }
        forms::TestHooks(s.runtime()).set_trace([this, &s, &steps](const TraceEntry& e) {
            if (e.what == TraceEntry::What::HandlerStarted) running_.push_back(e.name);
            steps.push_back({e, line_of(e), running_.empty() ? "" : running_.back(), state_of(s)});
            if (e.what == TraceEntry::What::HandlerEnded) running_.pop_back();
        });
        return s;
    }

    std::vector<std::string> running_;
};

TEST_P(HandlerFaults, EachFailingCallStopsItsHandlerAndEndsTheProgram) {
    std::vector<Step> recorded;
    Session& clean = prepared(recorded);
    const State before_act = is_load() ? State{} : state_of(clean);
    GetParam().act(clean);
    ASSERT_NE(clean.runtime().phase(), forms::Phase::Ended) << report();

    std::map<std::tuple<std::string, Prop, forms::Access>, int> seen;  // earlier calls alike
    int failed = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const Step& call = recorded[i];
        const bool read = call.entry.what == TraceEntry::What::Read;
        if (!read && call.entry.what != TraceEntry::What::Write) continue;
        const forms::Access access = read ? forms::Access::Read : forms::Access::Write;
        const forms::Fault fault{call.entry.name, call.entry.prop, access,
                                 seen[{call.entry.name, call.entry.prop, access}]++};
        SCOPED_TRACE("failing " + call.line + " (call " + std::to_string(i) + ")");
        ++failed;

        std::vector<Step> steps;
        running_.clear();
        Session& s = prepared(steps);
        forms::TestHooks(s.runtime()).inject(fault);
        GetParam().act(s);

        std::vector<std::string> lines, expected_lines;
        for (const Step& step : steps) lines.push_back(step.line);
        for (std::size_t k = 0; k < i; ++k) expected_lines.push_back(recorded[k].line);
        EXPECT_EQ(lines, expected_lines);  // stopped just before the failing call
        EXPECT_EQ(s.runtime().exit_status(), 1);
        EXPECT_EQ(s.runtime().phase(), forms::Phase::Ended);
        EXPECT_THAT(report(), HasSubstr("Run-time error in " + call.handler + ":"));
        EXPECT_THAT(report(), HasSubstr(call.entry.name + "." +
                                        std::string(forms::prop_name(call.entry.prop))));
        if (is_load()) {
            EXPECT_FALSE(s.shown());
        }

        // What was done before the call stays done; the call and all after it are not made.
        State expected = call.state;
        if (!read) {
            const std::string key =
                call.entry.name + "." + std::string(forms::prop_name(call.entry.prop));
            expected[key] = i > 0 ? recorded[i - 1].state.at(key) : before_act.at(key);
        }
        const State after = state_of(s);
        EXPECT_THAT(differences(after, expected), IsEmpty());

        // The program has ended: the same action runs nothing more.
        if (!is_load()) {
            const std::size_t traced = steps.size();
            GetParam().act(s);
            EXPECT_EQ(steps.size(), traced);
            EXPECT_THAT(differences(state_of(s), after), IsEmpty());
        }
    }
    EXPECT_GT(failed, 0) << "the action made no property call";
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerFaults, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sample::testing
