// The window from the keyboard alone: where each key leaves the focus, which handlers it runs
// and what it changes.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Key;
using forms::Prop;
using ::testing::ElementsAreArray;

class KeyboardTest : public SampleTest {
  protected:
    // Started, with the load's calls forgotten.
    void begin() {
        started();
        clear_trace();
    }
    // The handlers the last steps ran, by name.
    std::vector<std::string> handlers() {
        std::vector<std::string> out;
        for (const std::string& call : calls()) {
            if (call.ends_with("{")) out.push_back(call.substr(0, call.size() - 1));
        }
        clear_trace();
        return out;
    }
    std::string focused() {
        const forms::Control* c = session().focused();
        return c != nullptr ? c->name() : "(none)";
    }
    std::string value(const char* name) {
        return forms::describe(control(name).value(Prop::Value));
    }
};

struct Step {
    const char* focus;  // given the focus first (as a click would), or nullptr
    Key key;
    bool shift;
    const char* then_focused;
    std::vector<std::string> handlers;
    const char* control = nullptr;  // whose Value is checked afterwards
    const char* value = nullptr;
};

void PrintTo(const Step& s, std::ostream* out) {
    *out << (s.focus ? s.focus : "") << " key " << static_cast<int>(s.key)
         << (s.shift ? "+shift" : "");
}

TEST_F(KeyboardTest, EachKeyOnEachKindOfControl) {
    const Step steps[] = {
        // The colour group: the arrows move and select, in TabIndex order, wrapping.
        {nullptr, Key::Right, false, "optRed", {"optRed_Click"}, "optRed", "True"},
        {nullptr, Key::Down, false, "optGreen", {"optGreen_Click"}, "optRed", "False"},
        {nullptr, Key::Right, false, "optBlack", {"optBlack_Click"}, "optBlack", "True"},
        {nullptr, Key::Right, false, "optBlue", {"optBlue_Click"}, "optBlue", "True"},
        {nullptr, Key::Left, false, "optBlack", {"optBlack_Click"}, "optBlack", "True"},
        {nullptr, Key::Up, false, "optGreen", {"optGreen_Click"}, "optGreen", "True"},
        {nullptr, Key::Space, false, "optGreen", {"optGreen_Click"}, "optGreen", "True"},
        {nullptr, Key::Enter, false, "optGreen", {}, "optGreen", "True"},
        // Enter and Space press a command button.
        {"cmdBeep", Key::Enter, false, "cmdBeep", {"cmdBeep_Click"}},
        {"cmdBeep", Key::Space, false, "cmdBeep", {"cmdBeep_Click"}},
        {"cmdBall", Key::Space, false, "cmdBall", {"cmdBall_Click"}},
        {"cmdBall", Key::Enter, false, "cmdBall", {"cmdBall_Click"}},
        // Space toggles a check box; Enter does nothing and keeps the focus.
        {"chkBall", Key::Space, false, "chkBall", {"chkBall_Click"}, "chkBall", "1"},
        {"chkBall", Key::Enter, false, "chkBall", {}, "chkBall", "1"},
        {"chkBall", Key::Space, false, "chkBall", {"chkBall_Click"}, "chkBall", "0"},
        {"chkBall", Key::Down, false, "chkBall", {}, "chkBall", "0"},
        // The scroll bar: arrows by SmallChange, pages by LargeChange, Home and End.
        {"hsbPick", Key::Right, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "1"},
        {"hsbPick", Key::PageDown, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "11"},
        {"hsbPick", Key::Down, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "12"},
        {"hsbPick", Key::Up, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "11"},
        {"hsbPick", Key::PageUp, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "1"},
        {"hsbPick", Key::Left, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "0"},
        {"hsbPick", Key::Left, false, "hsbPick", {}, "hsbPick", "0"},
        {"hsbPick", Key::End, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "100"},
        {"hsbPick", Key::End, false, "hsbPick", {}, "hsbPick", "100"},
        {"hsbPick", Key::PageDown, false, "hsbPick", {}, "hsbPick", "100"},
        {"hsbPick", Key::Home, false, "hsbPick", {"hsbPick_Change"}, "hsbPick", "0"},
        // Tab leaves the text box, both ways.
        {"txtBox", Key::Tab, false, "chkBall", {}},
        {"txtBox", Key::Tab, true, "cmdBeep", {}},
        // The picture box holds the focus between chkTop and cmdBall.
        {"chkTop", Key::Tab, false, "picBall", {}},
        {"picBall", Key::Space, false, "picBall", {}},
        {"picBall", Key::Tab, false, "cmdBall", {}},
        // Tab enters the colour group at its selected button, both ways.
        {"optGreen", Key::Right, false, "optBlack", {"optBlack_Click"}, "optBlack", "True"},
        {"cmdBeep", Key::Tab, true, "optBlack", {}},
        {"cmdBall", Key::Tab, false, "optBlack", {}},
    };
    begin();
    EXPECT_EQ(focused(), "optBlue");
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::PrintToString(step));
        if (step.focus != nullptr) session().focus(step.focus);
        EXPECT_TRUE(session().key(step.key, step.shift));
        EXPECT_EQ(focused(), step.then_focused);
        EXPECT_THAT(handlers(), ElementsAreArray(step.handlers));
        if (step.control != nullptr) {
            EXPECT_EQ(value(step.control), step.value);
        }
    }
    EXPECT_EQ(session().beeps(), 2);
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 0");
}

// A key pressed, held and let go, step by step: d the press, r one of its repeats, u the
// release, t Tab, f a click on the text box, b the window losing the keyboard, x the control
// disabled. Space acts on a button when let go and only when the press is still on it; Enter and
// the arrows act when pressed, Enter once however long it is held, the arrows on each repeat.
TEST_F(KeyboardTest, EachPressActsOnceAtTheKeysOwnMoment) {
    struct Held {
        const char* focus;
        Key key;
        const char* steps;
        const char* ran;   // handlers run by each step
        const char* down;  // whether the control shows held down after each step
        std::vector<std::string> handlers;
        const char* control = nullptr;
        const char* value = nullptr;
    };
    const Held held[] = {
        {"cmdBeep", Key::Space, "drru", "0001", "1110", {"cmdBeep_Click"}},
        {"cmdBeep", Key::Space, "dudu", "0101", "1010", {"cmdBeep_Click", "cmdBeep_Click"}},
        {"cmdBeep", Key::Enter, "drru", "1000", "0000", {"cmdBeep_Click"}},
        {"chkBall", Key::Space, "dru", "001", "110", {"chkBall_Click"}, "chkBall", "1"},
        {"optGreen", Key::Space, "drru", "0001", "1110", {"optGreen_Click"}, "optGreen", "True"},
        // A press the focus leaves before the release is taken back, and so is one whose
        // control can no longer be pressed; a repeat or a release alone presses nothing.
        {"cmdBeep", Key::Space, "dtu", "000", "100", {}},
        {"cmdBeep", Key::Space, "dfu", "000", "100", {}},
        {"cmdBeep", Key::Space, "dbru", "0000", "1000", {}},
        {"chkBall", Key::Space, "dxu", "000", "110", {}, "chkBall", "1"},
        {"cmdBeep", Key::Space, "ru", "00", "00", {}},
        // The colours' arrows and the scroll bar's go on while held.
        {"optGreen",
         Key::Down,
         "drru",
         "1110",
         "0000",
         {"optBlack_Click", "optBlue_Click", "optRed_Click"},
         "optRed",
         "True"},
        {"hsbPick",
         Key::Right,
         "drru",
         "1110",
         "0000",
         {"hsbPick_Change", "hsbPick_Change", "hsbPick_Change"},
         "hsbPick",
         "3"},
    };
    begin();
    for (const Held& h : held) {
        SCOPED_TRACE(std::string(h.focus) + " key " + std::to_string(static_cast<int>(h.key)) +
                     " " + h.steps);
        control(h.focus).store(Prop::Enabled, forms::True);
        session().focus(h.focus);
        clear_trace();
        std::string ran, down;
        std::vector<std::string> all;
        for (const char* step = h.steps; *step != '\0'; ++step) {
            switch (*step) {
                case 'd':
                    EXPECT_TRUE(session().key_down(h.key));
                    break;
                case 'r':
                    EXPECT_TRUE(session().key_down(h.key, false, true));
                    break;
                case 'u':
                    session().key_up(h.key);
                    break;
                case 't':
                    session().key(Key::Tab);
                    break;
                case 'f':
                    session().focus("txtBox");
                    break;
                case 'b':
                    session().blur();
                    break;
                case 'x':
                    control(h.focus).store(Prop::Enabled, forms::False);
                    break;
            }
            const std::vector<std::string> now = handlers();
            ran += std::to_string(now.size());
            all.insert(all.end(), now.begin(), now.end());
            down += session().backend().held() == &control(h.focus) ? '1' : '0';
        }
        EXPECT_EQ(ran, h.ran);
        EXPECT_EQ(down, h.down);
        EXPECT_THAT(all, ElementsAreArray(h.handlers));
        if (h.control != nullptr) {
            EXPECT_EQ(value(h.control), h.value);
        }
    }
    control("chkBall").store(Prop::Enabled, forms::True);
    EXPECT_EQ(session().beeps(), 4);
}

// A release answered is the runtime's, so that the face's own button does not act on it too.
TEST_F(KeyboardTest, TheReleaseOfSpaceIsAnsweredOnWhatItActsOn) {
    begin();
    session().focus("cmdBeep");
    EXPECT_TRUE(session().key_up(Key::Space));
    EXPECT_FALSE(session().key_up(Key::Enter));
    session().focus("txtBox");
    EXPECT_FALSE(session().key_up(Key::Space));
    EXPECT_EQ(session().beeps(), 0);
}

TEST_F(KeyboardTest, TypingKeysAreTheTextBoxsOwn) {
    begin();
    session().focus("txtBox");
    for (Key key : {Key::Space, Key::Enter, Key::Left, Key::Home, Key::PageDown}) {
        EXPECT_FALSE(session().key(key)) << static_cast<int>(key);
    }
    EXPECT_EQ(focused(), "txtBox");
}

TEST_F(KeyboardTest, TabVisitsEveryStopAndShiftTabComesBack) {
    const std::vector<std::string> walk = {
        "cmdBeep",  "txtBox",  "chkBall", "chkBear", "chkDoll", "chkWagon",
        "chkTrike", "hsbPick", "chkTop",  "picBall", "cmdBall", "optBlue",
    };
    begin();
    std::vector<std::string> forwards, backwards;
    for (std::size_t i = 0; i < walk.size(); ++i) {
        session().key(Key::Tab);
        forwards.push_back(focused());
    }
    EXPECT_EQ(forwards, walk);
    for (std::size_t i = 0; i < walk.size(); ++i) {
        session().key(Key::Tab, true);
        backwards.push_back(focused());
    }
    std::vector<std::string> reversed(walk.rbegin() + 1, walk.rend());
    reversed.push_back("optBlue");
    EXPECT_EQ(backwards, reversed);
    EXPECT_THAT(handlers(), ::testing::IsEmpty());
}

TEST_F(KeyboardTest, WhatCannotTakeInputIsNoStop) {
    begin();
    // A disabled member leaves the group; the group is entered at the first that is left.
    control("optBlue").store(Prop::Value, forms::False);
    control("optBlue").store(Prop::Enabled, forms::False);
    control("cmdBeep").store(Prop::Enabled, forms::False);
    control("fraStuff").store(Prop::Visible, forms::False);
    session().focus("txtBox");
    session().key(Key::Tab);
    EXPECT_EQ(focused(), "hsbPick");  // past the hidden frame's check boxes
    session().focus("txtBox");
    session().key(Key::Tab, true);
    EXPECT_EQ(focused(), "optRed");
    session().key(Key::Left);
    EXPECT_EQ(focused(), "optBlack");  // wrapping past the disabled optBlue
    EXPECT_THAT(handlers(), ::testing::ElementsAre("optBlack_Click"));
}

TEST_F(KeyboardTest, TheWheelMovesTheBarBySmallChangePerNotch) {
    begin();
    session().wheel("hsbPick", 3);
    EXPECT_EQ(value("hsbPick"), "3");
    EXPECT_THAT(handlers(),
                ::testing::ElementsAre("hsbPick_Change", "hsbPick_Change", "hsbPick_Change"));
    session().wheel("hsbPick", -5);
    EXPECT_EQ(value("hsbPick"), "0");
    EXPECT_EQ(handlers().size(), 3u);  // stopped at Min
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 0");
    session().wheel("cmdBeep", 1);
    EXPECT_THAT(handlers(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace sample::testing
