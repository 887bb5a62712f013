// The event log of scripted sessions on the headless runtime, word for word: the five demos
// from the load on, the same session as JSON lines, and a failing call shown where the run-time
// error's report says it happened.
#include <gmock/gmock.h>

#include <functional>

#include "../faulty/tall_ball.h"
#include "forms/event_list.h"
#include "forms/event_wording.h"
#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Access;
using forms::Prop;
using forms::headless::Session;

class Lines final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override {
        forms::LogLine line;
        if (wording_.add(entry, line)) text.push_back(forms::layout(line));
        json.push_back(json_wording_.add(entry));
    }
    std::vector<std::string> text;
    std::vector<std::string> json;

  private:
    forms::LogWording wording_;
    forms::JsonWording json_wording_;
};

// The demos one after another, with the ball's ticks 2 to 41 left out of the log.
void demos(Session& s, Lines& log) {
    s.advance(1000);
    s.click("optRed");
    s.click("cmdBall");
    s.advance(100);
    s.runtime().remove_observer(log);
    s.advance(4100);
    s.runtime().add_observer(log);
    s.advance(300);
    s.click("cmdBall");
    s.click("chkBall");
    s.scroll("hsbPick", forms::ScrollAction::LineRight);
    s.drag("hsbPick", 5);
    s.release("hsbPick");
    s.click("cmdBeep");
    s.type("txtBox", "hi");
    s.click("lblPick");
}

TEST(EventLog, TheDemosAreLoggedAsTheyRun) {
    Session s(project());
    Lines log;
    s.runtime().add_observer(log);
    ASSERT_TRUE(s.start());
    demos(s, log);
    const std::vector<std::string> expected = {
        // The load, with the Click its first write raises nested inside that write.
        "0.000  Form_Load",
        "         optBlue.Value = True     (was False)",
        "         optBlue_Click",
        "           frmSample.BackColor = 0x00FF0000 (was 0x00C0C0C0)",
        "         frmSample.BackColor = 0x00FF0000 (was 0x00FF0000)",
        "         shpBall.Height is 495",
        "         picBall.ScaleHeight is 4275",
        "         shpBall.Top = 3780       (was 1560)",
        "1.000  optRed_Click",
        "         frmSample.BackColor = 0x000000FF (was 0x00FF0000)",
        "1.000  cmdBall_Click",
        "         timBall.Enabled is False",
        "         timBall.Enabled = True   (was False)",
        "         cmdBall.Caption = \"Stop\" (was \"Start\")",
        "1.100  timBall_Timer",
        "         picBall.ScaleHeight is 4275",
        "         picBall.ScaleHeight is 4275",
        "         shpBall.Height is 495",
        "         shpBall.Top = 3694       (was 3780)",
        // Ticks 42 to 44: the ball reaches the top and turns back with the beep.
        "5.300  timBall_Timer",
        "         picBall.ScaleHeight is 4275",
        "         picBall.ScaleHeight is 4275",
        "         shpBall.Height is 495",
        "         shpBall.Top = 82         (was 168)",
        "5.400  timBall_Timer",
        "         picBall.ScaleHeight is 4275",
        "         Beep",
        "         shpBall.Top = 0          (was 82)",
        "5.500  timBall_Timer",
        "         picBall.ScaleHeight is 4275",
        "         picBall.ScaleHeight is 4275",
        "         shpBall.Height is 495",
        "         shpBall.Top = 86         (was 0)",
        "5.500  cmdBall_Click",
        "         timBall.Enabled is True",
        "         timBall.Enabled = False  (was True)",
        "         cmdBall.Caption = \"Start\" (was \"Stop\")",
        "5.500  chkBall_Click",
        "         chkBall.Value is 1",
        "         imgBall.Visible = True   (was False)",
        // The number as the runtime converts it, with its leading blank.
        "5.500  hsbPick_Change",
        "         hsbPick.Value is 1",
        "         lblPick.Caption = \" 1\"   (was \"0\")",
        "5.500  hsbPick_Scroll",
        "         hsbPick.Value is 5",
        "         lblPick.Caption = \" 5\"   (was \" 1\")",
        "5.500  hsbPick_Change",
        "         hsbPick.Value is 5",
        "         lblPick.Caption = \" 5\"   (was \" 5\")",
        "5.500  cmdBeep_Click",
        "         Beep",
        // Events that no handler is bound to run no code of the program.
        "5.500  txtBox_Change (no handler)",
        "5.500  lblPick_Click (no handler)",
    };
    EXPECT_EQ(log.text, expected);
}

TEST(EventLog, JsonLinesCarryEveryEntryWithItsNestingAndTypedValues) {
    Session s(project());
    Lines log;
    s.runtime().add_observer(log);
    ASSERT_TRUE(s.start());
    s.advance(1000);
    s.click("cmdBall");
    s.click("cmdBall");
    s.drag("hsbPick", 7);
    const std::vector<std::string> expected = {
        R"({"time":0.000,"depth":0,"what":"event","control":"frmSample","event":"Load","handler":"Form_Load"})",
        R"({"time":0.000,"depth":0,"what":"start","handler":"Form_Load"})",
        R"({"time":0.000,"depth":1,"what":"write","control":"optBlue","property":"Value","type":"Boolean","value":true,"previous":false})",
        R"({"time":0.000,"depth":1,"what":"event","control":"optBlue","event":"Click","handler":"optBlue_Click"})",
        R"({"time":0.000,"depth":1,"what":"start","handler":"optBlue_Click"})",
        R"({"time":0.000,"depth":2,"what":"write","control":"frmSample","property":"BackColor","type":"colour","value":"0x00FF0000","previous":"0x00C0C0C0"})",
        R"({"time":0.000,"depth":1,"what":"end","handler":"optBlue_Click"})",
        R"({"time":0.000,"depth":1,"what":"write","control":"frmSample","property":"BackColor","type":"colour","value":"0x00FF0000","previous":"0x00FF0000"})",
        R"({"time":0.000,"depth":1,"what":"read","control":"shpBall","property":"Height","type":"Single","value":495})",
        R"({"time":0.000,"depth":1,"what":"read","control":"picBall","property":"ScaleHeight","type":"Single","value":4275})",
        R"({"time":0.000,"depth":1,"what":"write","control":"shpBall","property":"Top","type":"Single","value":3780,"previous":1560})",
        R"({"time":0.000,"depth":0,"what":"end","handler":"Form_Load"})",
        R"({"time":1.000,"depth":0,"what":"event","control":"cmdBall","event":"Click","handler":"cmdBall_Click"})",
        R"({"time":1.000,"depth":0,"what":"start","handler":"cmdBall_Click"})",
        R"({"time":1.000,"depth":1,"what":"read","control":"timBall","property":"Enabled","type":"Boolean","value":false})",
        R"({"time":1.000,"depth":1,"what":"write","control":"timBall","property":"Enabled","type":"Boolean","value":true,"previous":false})",
        R"({"time":1.000,"depth":1,"what":"write","control":"cmdBall","property":"Caption","type":"String","value":"Stop","previous":"Start"})",
        R"({"time":1.000,"depth":0,"what":"end","handler":"cmdBall_Click"})",
        R"({"time":1.000,"depth":0,"what":"event","control":"cmdBall","event":"Click","handler":"cmdBall_Click"})",
        R"({"time":1.000,"depth":0,"what":"start","handler":"cmdBall_Click"})",
        R"({"time":1.000,"depth":1,"what":"read","control":"timBall","property":"Enabled","type":"Boolean","value":true})",
        R"({"time":1.000,"depth":1,"what":"write","control":"timBall","property":"Enabled","type":"Boolean","value":false,"previous":true})",
        R"({"time":1.000,"depth":1,"what":"write","control":"cmdBall","property":"Caption","type":"String","value":"Start","previous":"Stop"})",
        R"({"time":1.000,"depth":0,"what":"end","handler":"cmdBall_Click"})",
        R"({"time":1.000,"depth":0,"what":"event","control":"hsbPick","event":"Scroll","handler":"hsbPick_Scroll"})",
        R"({"time":1.000,"depth":0,"what":"start","handler":"hsbPick_Scroll"})",
        R"({"time":1.000,"depth":1,"what":"read","control":"hsbPick","property":"Value","type":"Integer","value":7})",
        R"({"time":1.000,"depth":1,"what":"write","control":"lblPick","property":"Caption","type":"String","value":" 7","previous":"0"})",
        R"({"time":1.000,"depth":0,"what":"end","handler":"hsbPick_Scroll"})",
    };
    EXPECT_EQ(log.json, expected);
}

// A failing step of a handler: the log's last lines, the error's line the report word for word.
struct FailingStep {
    const char* name;
    std::function<void(forms::ProjectDescription&)> edit;  // before the start, if any
    std::optional<forms::Fault> fault;
    std::function<void(Session&)> act;  // after the start, if it starts
    std::vector<std::string> last_lines;
};

void PrintTo(const FailingStep& c, std::ostream* out) { *out << c.name; }

const auto ticks = [](int n) {
    return [n](Session& s) {
        s.click("cmdBall");
        s.advance(100LL * n);
    };
};

const FailingStep failing_steps[] = {
    {"a_tick_s_write",
     nullptr,
     forms::Fault{"shpBall", Prop::Top, Access::Write, 2},
     ticks(2),
     {
         "0.200  timBall_Timer",
         "         picBall.ScaleHeight is 4275",
         "         picBall.ScaleHeight is 4275",
         "         shpBall.Height is 495",
         "         shpBall.Top = 3608 refused: the control refused the write",
         "         Run-time error in timBall_Timer: Failed control call: shpBall.Top: the "
         "control refused the write",
     }},
    {"a_write_nested_in_the_load_s_write",
     nullptr,
     forms::Fault{"frmSample", Prop::BackColor, Access::Write, 0},
     nullptr,
     {
         "0.000  Form_Load",
         "         optBlue.Value = True     (was False)",
         "         optBlue_Click",
         "           frmSample.BackColor = 0x00FF0000 refused: the control refused the write",
         "           Run-time error in optBlue_Click: Failed control call: frmSample.BackColor: "
         "the control refused the write",
     }},
    {"a_read",
     nullptr,
     forms::Fault{"chkTop", Prop::Value, Access::Read, 0},
     [](Session& s) { s.click("chkTop"); },
     {
         "0.000  chkTop_Click",
         "         chkTop.Value cannot be read: the control refused the read",
         "         Run-time error in chkTop_Click: Failed control call: chkTop.Value: the "
         "control refused the read",
     }},
    {"an_overflow_between_calls",
     [](forms::ProjectDescription& p) { ASSERT_TRUE(make_ball_too_tall(p)); },
     std::nullopt,
     nullptr,
     {
         "         shpBall.Height is 40000",
         "         picBall.ScaleHeight is 4275",
         "         Run-time error in Form_Load: Overflow",
     }},
};

class EventLogOfAFailure : public ::testing::TestWithParam<FailingStep> {};

TEST_P(EventLogOfAFailure, ShowsTheErrorRightAfterTheStepTheReportNames) {
    const FailingStep& c = GetParam();
    forms::ProjectDescription description = project();
    if (c.edit) c.edit(description);
    Session s(std::move(description));
    Lines log;
    if (c.fault) forms::TestHooks(s.runtime()).inject(*c.fault);
    s.runtime().add_observer(log);
    const bool started = s.start();
    if (c.act) {
        ASSERT_TRUE(started);
        log.text.clear();
        c.act(s);
    }
    ASSERT_EQ(s.runtime().exit_status(), 1);
    const auto& report = s.runtime().final_report();
    ASSERT_TRUE(report);
    ASSERT_GE(log.text.size(), c.last_lines.size());
    const std::vector<std::string> last(log.text.end() - std::ssize(c.last_lines), log.text.end());
    EXPECT_EQ(last, c.last_lines);
    EXPECT_THAT(log.text.back(), ::testing::EndsWith(report->message));
    // The program ended there: nothing after the error.
    s.advance(1000);
    EXPECT_THAT(log.text.back(), ::testing::EndsWith(report->message));
}

INSTANTIATE_TEST_SUITE_P(Steps, EventLogOfAFailure, ::testing::ValuesIn(failing_steps),
                         [](const auto& info) { return std::string(info.param.name); });

// Nobody watching: the runtime words nothing, and an observer removed hears no more.
TEST(EventLog, AnObserverHearsOnlyWhileItIsAdded) {
    Session s(project());
    Lines log;
    ASSERT_TRUE(s.start());
    s.runtime().add_observer(log);
    s.click("cmdBeep");
    s.runtime().remove_observer(log);
    s.click("cmdBeep");
    EXPECT_EQ(log.text, (std::vector<std::string>{"0.000  cmdBeep_Click", "         Beep"}));
}

// The events window's list, which every face shows as it is.
class EventListTest : public ::testing::Test {
  protected:
    EventListTest() : session_(project()) {
        session_.runtime().add_observer(list_);
        EXPECT_TRUE(session_.start());
        list_.clear();
        list_.take_changes();
    }
    Session& s() { return session_; }
    forms::EventList& list() { return list_; }
    std::vector<std::string> lines() const { return {list_.lines().begin(), list_.lines().end()}; }

    // A face's copy of the list, kept by the changes alone.
    void follow(std::vector<std::string>& face) {
        const auto changes = list_.take_changes();
        if (!changes.any) return;
        if (changes.reset) face.clear();
        ASSERT_LE(changes.dropped, face.size());
        face.erase(face.begin(), face.begin() + std::ptrdiff_t(changes.dropped));
        ASSERT_LE(changes.from, face.size());
        face.resize(changes.from);
        face.insert(face.end(), list_.lines().begin() + std::ptrdiff_t(changes.from),
                    list_.lines().end());
    }

  private:
    Session session_;
    forms::EventList list_;
};

TEST_F(EventListTest, FoldsEachSecondsTicksIntoOneLineAndUnfoldsThemAgain) {
    list().set_timer_events(false);
    s().click("cmdBall");
    s().advance(100 * 44);  // up to the top, where the ball turns with the beep
    s().click("cmdBall");
    const std::vector<std::string> folded = {
        "0.000  cmdBall_Click",
        "         timBall.Enabled is False",
        "         timBall.Enabled = True   (was False)",
        "         cmdBall.Caption = \"Stop\" (was \"Start\")",
        "0.100  timBall_Timer \u00d79, shpBall.Top 3780 \u2192 3006",
        "1.000  timBall_Timer \u00d710, shpBall.Top 3006 \u2192 2146",
        "2.000  timBall_Timer \u00d710, shpBall.Top 2146 \u2192 1286",
        "3.000  timBall_Timer \u00d710, shpBall.Top 1286 \u2192 426",
        "4.000  timBall_Timer \u00d75, shpBall.Top 426 \u2192 0, Beep \u00d71",
        "4.400  cmdBall_Click",
        "         timBall.Enabled is True",
        "         timBall.Enabled = False  (was True)",
        "         cmdBall.Caption = \"Start\" (was \"Stop\")",
    };
    EXPECT_EQ(lines(), folded);
    list().set_timer_events(true);
    // Five lines a tick, four for the one at the top (a read fewer, a beep more), and the
    // two clicks.
    EXPECT_EQ(lines().size(), 4 + 43 * 5 + 4 + 4);
    EXPECT_EQ(lines()[4], "0.100  timBall_Timer");
    list().set_timer_events(false);
    EXPECT_EQ(lines(), folded);
}

// The list against the whole log's last lines.
std::vector<std::string> tail(const std::vector<std::string>& all, std::size_t n) {
    return {all.end() - std::ptrdiff_t(std::min(n, all.size())), all.end()};
}

TEST_F(EventListTest, HoldsTheNewestLinesUpToItsCapacity) {
    Lines all;
    s().runtime().add_observer(all);
    s().click("cmdBall");
    s().advance(100 * 2600);  // four or five lines a tick: past the capacity
    ASSERT_GT(all.text.size(), forms::EventList::kCapacity);
    EXPECT_EQ(lines(), tail(all.text, forms::EventList::kCapacity));
}

TEST_F(EventListTest, APauseKeepsTheListAsItIsAndResumingCatchesUp) {
    Lines all;
    s().runtime().add_observer(all);
    s().click("cmdBall");
    s().advance(300);
    const auto before = lines();
    list().set_paused(true);
    s().advance(500);
    s().click("cmdBeep");
    EXPECT_EQ(lines(), before);
    list().set_paused(false);
    EXPECT_EQ(lines(), all.text);
}

TEST_F(EventListTest, ClearEmptiesTheListAndTheLogGoesOn) {
    s().click("cmdBeep");
    list().clear();
    EXPECT_TRUE(lines().empty());
    s().click("cmdBeep");
    EXPECT_EQ(lines(), (std::vector<std::string>{"0.000  cmdBeep_Click", "         Beep"}));
}

// A face that follows the changes alone lists what the list holds, through folds, drops at
// the capacity, pauses, clears and toggles.
TEST_F(EventListTest, AFaceFollowingTheChangesListsTheSameLines) {
    std::vector<std::string> face;
    const std::function<void()> steps[] = {
        [&] { s().click("cmdBall"); },
        [&] { s().advance(250); },
        [&] { list().set_timer_events(false); },
        [&] { s().advance(100); },
        [&] { s().advance(1700); },
        [&] { s().click("chkBall"); },
        [&] { list().set_timer_events(true); },
        [&] { s().advance(100 * 2500); },  // past the capacity
        [&] { s().advance(100); },
        [&] { list().set_paused(true); },
        [&] { s().advance(3000); },
        [&] { list().set_paused(false); },
        [&] { list().set_timer_events(false); },
        [&] { s().advance(100 * 3000); },
        [&] { list().clear(); },
        [&] { s().advance(700); },
    };
    int step = 0;
    for (const auto& act : steps) {
        act();
        follow(face);
        ASSERT_EQ(face, lines()) << "after step " << step;
        ++step;
    }
}

}  // namespace
}  // namespace sample::testing
