// The runtime's contract with programs: binding by name, events and their nesting, user
// actions, timers, property calls that fail, the default instance and the end of a program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include "forms/headless/headless.h"
#include "forms/test_hooks.h"

namespace {

using forms::Prop;
using forms::ScrollAction;
using forms::headless::Session;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* test_definition = R"(
Form frmTest {
    Caption: "Test"
    Frame fraA {
        TabIndex: 0
        OptionButton optA1 { TabIndex: 1 }
        OptionButton optA2 { TabIndex: 2 }
    }
    Frame fraB {
        TabIndex: 3
        OptionButton optB1 { TabIndex: 4 }
    }
    CommandButton cmdGo { TabIndex: 5 Caption: "Go" }
    CheckBox chkA { TabIndex: 6 }
    HScrollBar hsbA { TabIndex: 7 Max: 20 LargeChange: 5 }
    Timer timA { Enabled: False Interval: 100 }
    PictureBox picA {
        TabIndex: 8 Width: 735 Height: 4335
        Shape shpA { Width: 495 Height: 495 }
    }
    TextBox txtA { TabIndex: 9 }
    Label lblA { TabIndex: 10 }
}
)";

// A form whose protected services the tests call from their handlers.
struct TestForm : forms::Form {
    using Form::beep;
    using Form::control;
    TestForm& default_test() const { return default_instance<TestForm>("frmTest"); }
};

class RuntimeTest : public testing::Test {
  protected:
    // Adds a handler that logs its name and then runs `body`.
    void on(const std::string& name, std::function<void(TestForm&)> body = {}) {
        bindings_.push_back({name, [this, name, body](forms::Form& form) {
                                 log.push_back(name);
                                 if (body) body(static_cast<TestForm&>(form));
                             }});
    }

    forms::ProjectDescription description() {
        forms::ProjectDescription d;
        d.title = "Test";
        d.startup_form = "frmTest";
        d.forms.push_back({"frmTest", "test.form", definition,
                           [] { return std::make_unique<TestForm>(); }, bindings_});
        d.pictures = pictures;
        return d;
    }

    Session& make(forms::headless::Options options = {}) {
        session.emplace(description(), options);
        return *session;
    }

    Session& started() {
        Session& s = make();
        EXPECT_TRUE(s.start());
        return s;
    }

    std::string report() {
        const auto& r = session->runtime().final_report();
        return r ? r->message : "";
    }

    std::string definition = test_definition;
    std::span<const forms::embedded::File> pictures;
    std::vector<std::string> log;
    std::vector<forms::Binding> bindings_;
    std::optional<Session> session;
};

TEST_F(RuntimeTest, StartsLoadsAndShowsTheWindow) {
    on("Form_Load", [this](TestForm&) {
        EXPECT_EQ(session->runtime().phase(), forms::Phase::Loading);
        EXPECT_FALSE(session->shown());
    });
    Session& s = started();
    EXPECT_THAT(log, ElementsAre("Form_Load"));
    EXPECT_EQ(s.runtime().phase(), forms::Phase::Running);
    EXPECT_TRUE(s.shown());
    EXPECT_EQ(s.window().controls().size(), 14u);
    EXPECT_EQ(s.control("shpA").container(), &s.control("picA"));
    EXPECT_EQ(s.control("shpA").index(), 11);
}

struct BindingCase {
    const char* name;
    const char* error;
};

void PrintTo(const BindingCase& c, std::ostream* out) { *out << c.name; }

class BindingTest : public RuntimeTest, public testing::WithParamInterface<BindingCase> {};

TEST_P(BindingTest, RefusesAtStartUp) {
    on("cmdGo_Click");
    on(GetParam().name);
    Session& s = make();
    EXPECT_FALSE(s.start());
    EXPECT_EQ(s.runtime().exit_status(), 1);
    EXPECT_EQ(s.runtime().startup_window(), nullptr);  // no window was ever made
    EXPECT_THAT(report(), HasSubstr(GetParam().error));
    EXPECT_THAT(report(), HasSubstr(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Names, BindingTest,
    testing::Values(BindingCase{"cmdStop_Click", "no control named 'cmdStop'"},
                    BindingCase{"lblA_Scroll", "a Label raises no Scroll event"},
                    BindingCase{"timA_Click", "a Timer raises no Click event"},
                    BindingCase{"shpA_Click", "a Shape raises no Click event"},
                    BindingCase{"Form_Scroll", "a Form raises no Scroll event"},
                    BindingCase{"cmdGo_Clack", "no event named 'Clack'"},
                    BindingCase{"cmdGo_Click", "bound twice"},
                    BindingCase{"frmTest_Load", "no control named 'frmTest'"},
                    BindingCase{"Load", "<control>_<Event>"},
                    BindingCase{"cmdGo_", "<control>_<Event>"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST_F(RuntimeTest, ABadDefinitionEndsBeforeAnyWindow) {
    definition = "Form frmTest {\n  Caption: 5\n}";
    Session& s = make();
    EXPECT_FALSE(s.start());
    EXPECT_EQ(s.runtime().exit_status(), 1);
    EXPECT_EQ(s.runtime().startup_window(), nullptr);
    EXPECT_THAT(report(), HasSubstr("test.form:2:12"));
}

TEST_F(RuntimeTest, AnUnknownPictureEndsBeforeAnyWindow) {
    definition = "Form frmTest { Image imgA { Picture: \"kite\" } }";
    Session& s = make();
    EXPECT_FALSE(s.start());
    EXPECT_THAT(report(), HasSubstr("imgA names the picture 'kite'"));
}

TEST_F(RuntimeTest, AKnownPictureIsFound) {
    static const std::uint8_t bytes[] = {1, 2, 3};
    static const forms::embedded::File files[] = {{"kite", bytes}};
    pictures = files;
    definition = "Form frmTest { Image imgA { Picture: \"kite\" } }";
    Session& s = started();
    EXPECT_EQ(s.runtime().picture("kite").size(), 3u);
    EXPECT_TRUE(s.runtime().picture("kites").empty());
}

TEST_F(RuntimeTest, SelectingAnOptionByCodeRaisesItsClickInsideTheWrite) {
    on("Form_Load", [this](TestForm& form) {
        form.control("optA2").set(Prop::Value, forms::True);
        log.push_back("after first write");
        form.control("optA1").set(Prop::Value, forms::True);
        log.push_back("after second write");
        form.control("optA1").set(Prop::Value, forms::True);  // already selected: no event
        form.control("optB1").set(Prop::Value, forms::True);
    });
    on("optA1_Click", [](TestForm& form) {
        EXPECT_EQ(form.control("optA2").get_boolean(Prop::Value), forms::False);
        EXPECT_EQ(form.control("optA1").get_boolean(Prop::Value), forms::True);
    });
    on("optA2_Click");
    on("optB1_Click");
    Session& s = started();
    EXPECT_THAT(log, ElementsAre("Form_Load", "optA2_Click", "after first write", "optA1_Click",
                                 "after second write", "optB1_Click"));
    // Option buttons in another frame are a group of their own.
    EXPECT_TRUE(s.control("optA1").boolean(Prop::Value));
    EXPECT_FALSE(s.control("optA2").boolean(Prop::Value));
    EXPECT_TRUE(s.control("optB1").boolean(Prop::Value));
}

TEST_F(RuntimeTest, ChangingAScrollBarsValueByCodeRaisesChangeInsideTheWrite) {
    on("cmdGo_Click", [this](TestForm& form) {
        form.control("hsbA").set(Prop::Value, forms::Integer{7});
        log.push_back("after first write");
        form.control("hsbA").set(Prop::Value, forms::Integer{7});  // no change: no event
        log.push_back("after second write");
    });
    on("hsbA_Change", [this](TestForm& form) {
        log.push_back(std::to_string(form.control("hsbA").get_integer(Prop::Value)));
    });
    Session& s = started();
    s.click("cmdGo");
    EXPECT_THAT(log, ElementsAre("cmdGo_Click", "hsbA_Change", "7", "after first write",
                                 "after second write"));
}

TEST_F(RuntimeTest, UserClicksSelectToggleAndRaiseClick) {
    on("optA1_Click");
    on("optA2_Click");
    on("chkA_Click", [this](TestForm& form) {
        log.push_back(std::to_string(form.control("chkA").get_integer(Prop::Value)));
    });
    on("cmdGo_Click");
    Session& s = started();
    s.click("optA1");
    s.click("optA2");
    s.click("optA2");  // the selected one, clicked again
    EXPECT_TRUE(s.control("optA2").boolean(Prop::Value));
    EXPECT_FALSE(s.control("optA1").boolean(Prop::Value));
    s.click("chkA");
    s.click("chkA");
    s.control("chkA").store(Prop::Value, forms::Integer{2});
    s.click("chkA");  // a grayed box becomes checked
    s.click("cmdGo");
    s.click("lblA");  // no handler: nothing runs
    s.click("fraA");
    EXPECT_THAT(log, ElementsAre("optA1_Click", "optA2_Click", "optA2_Click", "chkA_Click", "1",
                                 "chkA_Click", "0", "chkA_Click", "1", "cmdGo_Click"));
}

TEST_F(RuntimeTest, DisabledOrHiddenControlsIgnoreTheUser) {
    on("cmdGo_Click");
    Session& s = started();
    s.control("cmdGo").store(Prop::Enabled, forms::False);
    s.click("cmdGo");
    s.control("cmdGo").store(Prop::Enabled, forms::True);
    s.control("cmdGo").store(Prop::Visible, forms::False);
    s.click("cmdGo");
    EXPECT_TRUE(log.empty());
}

TEST_F(RuntimeTest, ControlsInADisabledOrHiddenContainerIgnoreTheUser) {
    on("optA1_Click");
    on("optB1_Click");
    Session& s = started();
    s.control("fraA").store(Prop::Enabled, forms::False);
    s.click("optA1");
    s.control("fraA").store(Prop::Enabled, forms::True);
    s.control("fraA").store(Prop::Visible, forms::False);
    s.click("optA1");
    EXPECT_FALSE(s.control("optA1").boolean(Prop::Value));
    s.click("optB1");  // its own frame is enabled and shown
    EXPECT_THAT(log, ElementsAre("optB1_Click"));
}

TEST_F(RuntimeTest, ADisabledScrollBarIgnoresArrowsAndDrags) {
    on("hsbA_Change");
    on("hsbA_Scroll");
    Session& s = started();
    s.control("hsbA").store(Prop::Enabled, forms::False);
    s.scroll("hsbA", ScrollAction::LineRight);
    s.drag("hsbA", 5);
    s.release("hsbA");
    EXPECT_EQ(s.control("hsbA").integer(Prop::Value), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(RuntimeTest, ScrollBarArrowsAndTrackMoveWithinTheRange) {
    on("hsbA_Change", [this](TestForm& form) {
        log.push_back(std::to_string(form.control("hsbA").get_integer(Prop::Value)));
    });
    on("hsbA_Scroll", [this](TestForm& form) {
        log.push_back("s" + std::to_string(form.control("hsbA").get_integer(Prop::Value)));
    });
    Session& s = started();
    s.scroll("hsbA", ScrollAction::LineLeft);  // at the left end already: nothing
    s.scroll("hsbA", ScrollAction::LineRight);
    s.scroll("hsbA", ScrollAction::PageRight);
    s.scroll("hsbA", ScrollAction::PageRight);
    s.scroll("hsbA", ScrollAction::PageRight);
    s.scroll("hsbA", ScrollAction::PageRight);  // clamped at Max 20
    s.scroll("hsbA", ScrollAction::LineRight);  // at the end: nothing
    s.scroll("hsbA", ScrollAction::PageLeft);
    EXPECT_THAT(log, ElementsAre("hsbA_Change", "1", "hsbA_Change", "6", "hsbA_Change", "11",
                                 "hsbA_Change", "16", "hsbA_Change", "20", "hsbA_Change", "15"));
    log.clear();
    s.drag("hsbA", 16);
    s.drag("hsbA", 16);  // no move, no event
    s.drag("hsbA", 99);  // beyond the end: clamped
    s.release("hsbA");
    EXPECT_THAT(log, ElementsAre("hsbA_Scroll", "s16", "hsbA_Scroll", "s20", "hsbA_Change", "20"));
    log.clear();
    s.drag("hsbA", 20);
    s.release("hsbA");  // let go where it started: no Change
    EXPECT_TRUE(log.empty());
}

TEST_F(RuntimeTest, TimersTickOnTheVirtualClockWithoutDrift) {
    std::vector<long long> ticks;
    on("timA_Timer", [&](TestForm&) { ticks.push_back(session->backend().now()); });
    on("cmdGo_Click", [](TestForm& form) {
        auto& timer = form.control("timA");
        const bool on = static_cast<bool>(timer.get_boolean(Prop::Enabled));
        timer.set(Prop::Enabled, on ? forms::False : forms::True);
    });
    Session& s = started();
    s.advance(1000);
    EXPECT_TRUE(ticks.empty());  // disabled in the definition
    s.click("cmdGo");
    s.advance(350);
    EXPECT_EQ(ticks, (std::vector<long long>{1100, 1200, 1300}));
    s.advance(60'000 - 350);
    EXPECT_EQ(ticks.size(), 600u);  // a minute of running
    s.click("cmdGo");
    s.advance(1000);
    EXPECT_EQ(ticks.size(), 600u);
}

TEST_F(RuntimeTest, ATickThatFallsDueDuringAHandlerWaitsForIt) {
    on("Form_Load", [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
    on("cmdGo_Click", [this](TestForm& form) {
        session->backend().advance(session->runtime(), 500);  // a slow handler
        // A nested event runs at once; the waiting ticks still wait for this handler.
        form.control("optA1").set(Prop::Value, forms::True);
        log.push_back("cmdGo done");
    });
    on("optA1_Click");
    on("timA_Timer");
    Session& s = started();
    s.advance(150);
    s.click("cmdGo");
    // The ticks that fell due during the click ran after it, not inside it.
    EXPECT_THAT(log,
                ElementsAre("Form_Load", "timA_Timer", "cmdGo_Click", "optA1_Click", "cmdGo done",
                            "timA_Timer", "timA_Timer", "timA_Timer", "timA_Timer", "timA_Timer"));
}

TEST_F(RuntimeTest, EventsThatWaitRunInTheOrderTheyCame) {
    on("Form_Load", [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
    on("cmdGo_Click", [this](TestForm&) {
        session->backend().advance(session->runtime(), 100);
        session->click("chkA");
        session->click("optA2");
    });
    on("timA_Timer");
    on("chkA_Click");
    on("optA2_Click");
    Session& s = started();
    s.advance(50);
    s.click("cmdGo");
    EXPECT_THAT(log,
                ElementsAre("Form_Load", "cmdGo_Click", "timA_Timer", "chkA_Click", "optA2_Click"));
}

// Ticks that fell due while a handler ran wait for it; when the handler stops its timer, they
// are dropped with the run they belonged to, and a timer started again counts afresh.
TEST_F(RuntimeTest, TicksThatWaitedForAHandlerThatStoppedTheirTimerAreDropped) {
    struct Case {
        const char* name;
        std::function<void(forms::Control&)> stop;
        std::vector<long long> ticks;  // until 1000
    };
    const std::vector<Case> cases = {
        {"Enabled False",
         [](forms::Control& timer) { timer.set(Prop::Enabled, forms::False); },
         {100}},
        {"Interval 0",
         [](forms::Control& timer) { timer.set(Prop::Interval, forms::Long{0}); },
         {100}},
        {"Enabled False, then True again",
         [](forms::Control& timer) {
             timer.set(Prop::Enabled, forms::False);
             timer.set(Prop::Enabled, forms::True);
         },
         {100, 750, 850, 950}},
        {"a new Interval",
         [](forms::Control& timer) { timer.set(Prop::Interval, forms::Long{300}); },
         {100, 950}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        bindings_.clear();
        std::vector<long long> ticks;
        on("Form_Load",
           [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
        on("timA_Timer", [&](TestForm&) { ticks.push_back(session->backend().now()); });
        on("cmdGo_Click", [&](TestForm& form) {
            session->backend().advance(session->runtime(), 500);  // five ticks fall due
            c.stop(form.control("timA"));
        });
        Session& s = started();
        s.advance(150);
        s.click("cmdGo");  // from 150 to 650
        s.advance(1000 - s.backend().now());
        EXPECT_EQ(ticks, c.ticks);
    }
}

// What a handler does to one timer leaves another's waiting ticks alone.
TEST_F(RuntimeTest, StoppingOneTimerKeepsTheWaitingTicksOfAnother) {
    const std::string timer = "    Timer timA { Enabled: False Interval: 100 }\n";
    const auto at = definition.find(timer);
    ASSERT_NE(at, std::string::npos);
    definition.insert(at + timer.size(), "    Timer timB { Enabled: True Interval: 100 }\n");
    on("Form_Load", [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
    on("timA_Timer");
    on("timB_Timer");
    on("cmdGo_Click", [this](TestForm& form) {
        session->backend().advance(session->runtime(), 100);
        form.control("timA").set(Prop::Enabled, forms::False);
    });
    Session& s = started();
    s.advance(50);
    s.click("cmdGo");
    EXPECT_THAT(log, ElementsAre("Form_Load", "cmdGo_Click", "timB_Timer"));
}

// The program ends at the error: a tick and a click that waited for the failing handler run
// nothing of the program.
TEST_F(RuntimeTest, EventsThatWaitedForAFailingHandlerNeverRun) {
    on("Form_Load", [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
    on("cmdGo_Click", [this](TestForm& form) {
        session->backend().advance(session->runtime(), 100);
        session->click("chkA");
        form.control("lblA").get(Prop::Caption);
    });
    on("timA_Timer");
    on("chkA_Click");
    Session& s = started();
    forms::TestHooks(s.runtime()).inject({"lblA", Prop::Caption, forms::Access::Read});
    s.advance(50);
    s.click("cmdGo");
    EXPECT_THAT(log, ElementsAre("Form_Load", "cmdGo_Click"));
    EXPECT_EQ(s.runtime().exit_status(), 1);
    ASSERT_EQ(s.backend().reports().size(), 1u);
    s.advance(1000);
    EXPECT_THAT(log, ElementsAre("Form_Load", "cmdGo_Click"));
}

TEST_F(RuntimeTest, ANewIntervalTakesEffectOnARunningTimer) {
    std::vector<long long> ticks;
    on("Form_Load", [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
    on("timA_Timer", [&](TestForm&) { ticks.push_back(session->backend().now()); });
    on("cmdGo_Click",
       [](TestForm& form) { form.control("timA").set(Prop::Interval, forms::Long{250}); });
    Session& s = started();
    s.advance(250);
    s.click("cmdGo");  // at 250, between two ticks
    s.advance(800);
    EXPECT_EQ(ticks, (std::vector<long long>{100, 200, 500, 750, 1000}));
}

TEST_F(RuntimeTest, PictureBoxInnerSizeFollowsThePixelSize) {
    Session& s = started();
    EXPECT_EQ(s.control("picA").single(Prop::ScaleHeight), 4275.0f);
    EXPECT_EQ(s.control("picA").single(Prop::ScaleWidth), 675.0f);
    Session& fine = make({.twips_per_pixel = 12});
    ASSERT_TRUE(fine.start());
    EXPECT_EQ(fine.control("picA").single(Prop::ScaleHeight), 4335.0f - 48);
}

TEST_F(RuntimeTest, AFailedReadStopsTheHandlerAndEndsTheProgram) {
    on("cmdGo_Click", [this](TestForm& form) {
        form.control("lblA").set(Prop::Caption, std::string("before"));
        form.control("picA").get_single(Prop::ScaleHeight);
        log.push_back("not reached");
    });
    on("timA_Timer");
    Session& s = started();
    forms::TestHooks(s.runtime()).inject({"picA", Prop::ScaleHeight, forms::Access::Read});
    s.click("cmdGo");
    EXPECT_THAT(log, ElementsAre("cmdGo_Click"));
    EXPECT_EQ(s.control("lblA").string(Prop::Caption), "before");  // earlier steps stay done
    EXPECT_EQ(s.runtime().exit_status(), 1);
    EXPECT_EQ(s.runtime().phase(), forms::Phase::Ended);
    EXPECT_THAT(report(), HasSubstr("in cmdGo_Click"));
    EXPECT_THAT(report(), HasSubstr("picA.ScaleHeight"));
    ASSERT_EQ(s.backend().reports().size(), 1u);
    EXPECT_TRUE(s.backend().ended());
    s.click("cmdGo");  // the program has ended: nothing more runs
    EXPECT_THAT(log, ElementsAre("cmdGo_Click"));
}

TEST_F(RuntimeTest, AFaultCanLetTheFirstCallsSucceed) {
    on("cmdGo_Click", [this](TestForm& form) {
        form.control("lblA").set(Prop::Caption, std::string("a"));
        log.push_back("1");
        form.control("lblA").set(Prop::Caption, std::string("b"));
        log.push_back("2");
    });
    Session& s = started();
    forms::TestHooks(s.runtime()).inject({"lblA", Prop::Caption, forms::Access::Write, 1});
    s.click("cmdGo");
    EXPECT_THAT(log, ElementsAre("cmdGo_Click", "1"));
    EXPECT_EQ(s.control("lblA").string(Prop::Caption), "a");
    EXPECT_THAT(report(), HasSubstr("lblA.Caption: the control refused the write"));
}

TEST_F(RuntimeTest, WritesAreCheckedForTypeAndRange) {
    const struct {
        const char* control;
        Prop prop;
        forms::Value value;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"chkA", Prop::Value, forms::Integer{3}, "invalid property value 3"},
        {"chkA", Prop::Value, forms::Integer{-1}, "invalid property value -1"},
        {"chkA", Prop::Value, forms::Integer{2}, nullptr},  // the largest value
        {"chkA", Prop::Value, forms::Integer{0}, nullptr},  // the smallest
        {"hsbA", Prop::Value, forms::Integer{21}, "invalid property value 21"},
        {"hsbA", Prop::Value, forms::Integer{-1}, "invalid property value -1"},
        {"hsbA", Prop::Value, forms::Integer{20}, nullptr},  // Max
        {"timA", Prop::Interval, forms::Long{65535}, nullptr},
        {"timA", Prop::Interval, forms::Long{65536}, "invalid property value 65536"},
        {"lblA", Prop::Caption, forms::Integer{1}, "type mismatch"},
        {"lblA", Prop::Interval, forms::Long{1}, "a Label has no such property"},
        {"picA", Prop::ScaleHeight, forms::Single{1}, "read-only"},
        {"fraA", Prop::BackColor, forms::Colour{0x01000000}, "invalid property value"},
        {"fraA", Prop::BackColor, forms::Colour{0x00FFFFFF}, nullptr},  // white
        {"shpA", Prop::Top, forms::Single{std::numeric_limits<float>::infinity()},
         "invalid property value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + "." + std::string(forms::prop_name(c.prop)) + " " +
                     forms::describe(c.value));
        log.clear();
        bindings_.clear();
        on("cmdGo_Click", [&](TestForm& form) { form.control(c.control).set(c.prop, c.value); });
        Session& s = started();
        s.click("cmdGo");
        if (c.error) {
            EXPECT_EQ(s.runtime().exit_status(), 1);
            EXPECT_THAT(report(), HasSubstr(c.error));
        } else {
            EXPECT_EQ(s.runtime().phase(), forms::Phase::Running) << report();
            EXPECT_EQ(s.control(c.control).value(c.prop), c.value);
        }
    }
}

TEST_F(RuntimeTest, AnErrorInANestedHandlerStopsItsCallerToo) {
    on("Form_Load", [this](TestForm& form) {
        form.control("optA1").set(Prop::Value, forms::True);
        log.push_back("load went on");
    });
    on("optA1_Click", [](TestForm& form) { form.control("lblA").get(Prop::Caption); });
    Session& s = make();
    forms::TestHooks(s.runtime()).inject({"lblA", Prop::Caption, forms::Access::Read});
    EXPECT_FALSE(s.start());
    EXPECT_THAT(log, ElementsAre("Form_Load", "optA1_Click"));
    EXPECT_THAT(report(), HasSubstr("in optA1_Click"));
    EXPECT_FALSE(s.backend().shown(s.window()));
}

TEST_F(RuntimeTest, TheDefaultInstanceIsTheStartUpWindow) {
    const forms::Form* during_load = nullptr;
    on("Form_Load", [&](TestForm& form) { during_load = &form.default_test(); });
    Session& s = started();
    EXPECT_EQ(during_load, s.window().form());
    EXPECT_EQ(&s.runtime().default_instance("frmTest"), s.window().form());
}

TEST_F(RuntimeTest, AFailedCreationOfTheStartUpFormEndsTheProgram) {
    on("Form_Load");
    Session& s = make();
    forms::TestHooks(s.runtime()).fail_creation("frmTest");
    EXPECT_FALSE(s.start());
    EXPECT_TRUE(log.empty());
    EXPECT_THAT(report(), HasSubstr("Cannot create the form frmTest"));
}

TEST_F(RuntimeTest, ClosingRunsNoHandlerAndEndsWithStatusZero) {
    int ticks = 0;
    on("Form_Load", [](TestForm& form) { form.control("timA").set(Prop::Enabled, forms::True); });
    on("timA_Timer", [&](TestForm&) { ++ticks; });
    Session& s = started();
    s.advance(250);
    s.close();
    s.advance(1000);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(s.runtime().exit_status(), 0);
    EXPECT_FALSE(s.runtime().final_report());
    EXPECT_THAT(log, ElementsAre("Form_Load", "timA_Timer", "timA_Timer"));
}

TEST_F(RuntimeTest, TracesReadsWritesAndBeeps) {
    std::vector<std::string> trace;
    on("cmdGo_Click", [](TestForm& form) {
        form.control("chkA").get(Prop::Value);
        form.beep();
        form.control("lblA").set(Prop::Caption, std::string("x"));
    });
    Session& s = started();
    forms::TestHooks(s.runtime()).set_trace([&](const forms::TraceEntry& e) {
        using W = forms::TraceEntry::What;
        const char* what[] = {"start", "end", "read", "write", "beep"};
        trace.push_back(std::string(what[static_cast<int>(e.what)]) + " " + e.name +
                        (e.what == W::Read || e.what == W::Write
                             ? "." + std::string(forms::prop_name(e.prop))
                             : ""));
    });
    s.click("cmdGo");
    EXPECT_THAT(trace, ElementsAre("start cmdGo_Click", "read chkA.Value", "beep ",
                                   "write lblA.Caption", "end cmdGo_Click"));
    EXPECT_EQ(s.beeps(), 1);
}

TEST_F(RuntimeTest, TypingKeepsTheTextInTheControl) {
    Session& s = started();
    s.type("txtA", "héllo, wörld\nline two");
    EXPECT_EQ(s.control("txtA").string(Prop::Text), "héllo, wörld\nline two");
}

}  // namespace

namespace {

TEST_F(RuntimeTest, PropertyCallsReportTheirStatus) {
    Session& s = started();
    auto& runtime = s.runtime();
    forms::Value value;
    EXPECT_FALSE(runtime.read(s.control("chkA"), Prop::Value, value).error);
    EXPECT_EQ(value, forms::Value{forms::Integer{0}});
    EXPECT_FALSE(runtime.write(s.control("lblA"), Prop::Caption, std::string("x")).error);
    EXPECT_EQ(s.control("lblA").string(Prop::Caption), "x");

    forms::TestHooks(runtime).inject({"lblA", Prop::Caption, forms::Access::Write});
    const auto failed = runtime.write(s.control("lblA"), Prop::Caption, std::string("y"));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), forms::ErrorCode::ControlCallFailed);
    EXPECT_THAT(failed.error->what(), HasSubstr("lblA.Caption"));
    EXPECT_EQ(s.control("lblA").string(Prop::Caption), "x");
    // A status is only a value: the program goes on until code tests it.
    EXPECT_EQ(runtime.phase(), forms::Phase::Running);
}

TEST_F(RuntimeTest, TabStepsRoundTheEndsAndFromNoStopStartAtAnEnd) {
    definition = R"(
Form frmTest {
    CommandButton cmd0 { TabIndex: 0 }
    CommandButton cmd1 { TabIndex: 1 }
    CommandButton cmd2 { TabIndex: 2 }
    CommandButton cmd3 { TabIndex: 3 }
}
)";
    Session& s = started();
    const forms::Window& w = s.window();
    const auto next = [&](const char* from, bool backwards) -> std::string {
        const forms::Control* c =
            forms::next_tab_stop(w, from ? &s.control(from) : nullptr, backwards);
        return c ? c->name() : "(none)";
    };
    const struct {
        const char* name;
        const char* from;
        bool backwards;
        const char* to;
    } cases[] = {
        {"Tab from the first stop", "cmd0", false, "cmd1"},
        {"Tab from the last stop wraps", "cmd3", false, "cmd0"},
        {"Shift+Tab from the first stop wraps", "cmd0", true, "cmd3"},
        {"Shift+Tab from the middle", "cmd2", true, "cmd1"},
        {"Tab from no stop starts at the first", nullptr, false, "cmd0"},
        {"Shift+Tab from no stop starts at the last", nullptr, true, "cmd3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next(c.from, c.backwards), c.to) << c.name;
    }
    // The stop with the focus is the last tried: alone, Tab stays on it; with none, no stop.
    for (const char* other : {"cmd1", "cmd2", "cmd3"})
        s.control(other).store(Prop::Enabled, forms::False);
    EXPECT_EQ(next("cmd0", false), "cmd0") << "a single stop";
    EXPECT_EQ(next(nullptr, false), "cmd0") << "a single stop, from none";
    s.control("cmd0").store(Prop::Enabled, forms::False);
    EXPECT_EQ(next(nullptr, false), "(none)") << "no stops";
}

}  // namespace
