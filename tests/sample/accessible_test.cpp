// What a screen reader is told about the window: every control's node, and the notification
// each program write and user action sends.
#include "forms/accessible.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sample_fixture.h"

namespace forms::accessible {
void PrintTo(const TextSpan& s, std::ostream* out) {
    *out << "[" << s.start << "," << s.end << ") \"" << s.text << "\"";
}
void PrintTo(const Bounds& b, std::ostream* out) {
    *out << b.x << "," << b.y << " " << b.width << "x" << b.height;
}
}  // namespace forms::accessible

namespace sample::testing {
namespace {

using forms::Prop;
using forms::accessible::Notification;
using forms::accessible::RelationKind;
using forms::accessible::Role;
using forms::accessible::State;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Each notification as one line: "optRed state-changed checked on", "lblPick name-changed".
class Recorder : public forms::accessible::Listener {
  public:
    void notify(const Notification& n) override {
        // Appended piece by piece: GCC 12's optimiser warns (wrongly) of overlapping copies
        // when a text is put in front of a string.
        std::string line = n.control->name() + " ";
        line += what_name(n.what);
        if (n.what == Notification::What::StateChanged) {
            line += ' ';
            line += state_name(n.state);
            line += n.on ? " on" : " off";
        }
        if (n.what == Notification::What::TextInserted ||
            n.what == Notification::What::TextDeleted) {
            line += ' ';
            line +=
                std::to_string(n.offset) + "+" + std::to_string(n.length) + " \"" + n.text + "\"";
        }
        if (n.what == Notification::What::ChildAdded ||
            n.what == Notification::What::ChildRemoved ||
            n.what == Notification::What::BoundsChanged) {
            line += ' ';
            line += std::to_string(n.offset);
        }
        if (n.what == Notification::What::Announcement) {
            line += " \"";
            line += n.text;
            line += '"';
        }
        if (n.what == Notification::What::CaretMoved) {
            line += ' ';
            line += std::to_string(n.offset);
        }
        lines.push_back(line);
    }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

class AccessibleTest : public SampleTest {
  protected:
    forms::accessible::Tree& tree() {
        if (!tree_) {
            started();
            tree_ = forms::accessible::make_tree(session().window());
            tree_->add_listener(recorder);
        }
        return *tree_;
    }
    std::vector<std::string> states_of(std::string_view name) {
        std::vector<std::string> out;
        const auto s = tree().states(control(name));
        for (State state : forms::accessible::all_states) {
            if (s.has(state)) out.emplace_back(state_name(state));
        }
        return out;
    }
    std::vector<std::string> related(std::string_view name, RelationKind kind) {
        std::vector<std::string> out;
        for (const auto& relation : tree().relations(control(name))) {
            if (relation.kind != kind) continue;
            for (auto* target : relation.targets) out.push_back(target->name());
        }
        return out;
    }
    // The announcements sent since the last call, by their text.
    std::vector<std::string> announced() {
        std::vector<std::string> out;
        const std::string prefix = "frmSample announcement \"";
        for (const std::string& line : recorder.take()) {
            if (line.starts_with(prefix))
                out.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
        }
        return out;
    }
    Recorder recorder;

  private:
    std::unique_ptr<forms::accessible::Tree> tree_;
};

TEST_F(AccessibleTest, EveryControlHasItsRoleAndName) {
    const struct {
        const char* control;
        Role role;
        const char* name;
    } cases[] = {
        {"frmSample", Role::Frame, "Lumora - Sample"},
        {"fraColor", Role::Panel, "Color"},
        {"optBlue", Role::RadioButton, "Blue"},
        {"optBlack", Role::RadioButton, "Black"},
        {"cmdBall", Role::PushButton, "Start"},
        {"cmdBeep", Role::PushButton, "Beep!"},
        // No caption and no label: the program's names.
        {"picBall", Role::Panel, "Bouncing ball"},
        {"shpBall", Role::Graphic, "Red ball"},
        // No caption of its own: the frame around it names it, and is no group of its own.
        {"fraPick", Role::Filler, ""},
        {"hsbPick", Role::ScrollBar, "Pick a Number"},
        {"lblPick", Role::Label, "0"},
        {"fraStuff", Role::Panel, "Toys"},
        {"chkBall", Role::CheckBox, "Ball"},
        {"chkTrike", Role::CheckBox, "Trike"},
        {"txtBox", Role::Text, "Type here"},
        {"imgTrike", Role::Image, "Trike picture"},
    };
    tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const auto& node = control(c.control);
        EXPECT_EQ(tree().role(node), c.role);
        EXPECT_EQ(tree().name(node), c.name);
    }
    // Every control but the timer and the six hidden pictures has a node; a picture comes into
    // the tree when shown and leaves it when hidden.
    EXPECT_EQ(tree().nodes().size(), 21u);
    session().click("chkBear");
    EXPECT_EQ(tree().nodes().size(), 22u);
    session().click("chkBear");
    EXPECT_EQ(tree().nodes().size(), 21u);
}

// Children are read in the screen's order, rows from the top and each from the left, whichever
// pictures show; the Tab order stays the definition's.
TEST_F(AccessibleTest, ChildrenAreInTheScreensOrderWhateverShows) {
    const auto names = [&](std::string_view container) {
        std::vector<std::string> out;
        for (auto* child : tree().children(control(container))) out.push_back(child->name());
        return out;
    };
    EXPECT_THAT(names("frmSample"), ElementsAre("fraStuff", "picBall", "fraPick", "fraColor",
                                                "txtBox", "cmdBeep", "cmdBall"));
    EXPECT_THAT(names("fraColor"), ElementsAre("optBlue", "optGreen", "optRed", "optBlack"));
    EXPECT_THAT(names("fraStuff"),
                ElementsAre("chkBall", "chkBear", "chkDoll", "chkTop", "chkWagon", "chkTrike"));
    EXPECT_THAT(names("fraPick"), ElementsAre("lblPick", "hsbPick"));
    // The pictures in two rows beside the toys, the top row's between the toys and the ball's
    // box; the others keep their places, and each picture its own, as they come and go.
    for (const char* toy : {"chkTrike", "chkBall", "chkTop", "chkBear", "chkDoll", "chkWagon"}) {
        session().click(toy);
    }
    EXPECT_THAT(
        names("frmSample"),
        ElementsAre("fraStuff", "imgBall", "imgBear", "imgWagon", "picBall", "imgDoll", "imgTop",
                    "imgTrike", "fraPick", "fraColor", "txtBox", "cmdBeep", "cmdBall"));
    session().click("chkBall");
    session().click("chkTop");
    EXPECT_THAT(names("frmSample"),
                ElementsAre("fraStuff", "imgBear", "imgWagon", "picBall", "imgDoll", "imgTrike",
                            "fraPick", "fraColor", "txtBox", "cmdBeep", "cmdBall"));
    std::vector<std::string> tab;
    for (auto* c : forms::tab_order(session().window())) tab.push_back(c->name());
    EXPECT_THAT(tab, ElementsAre("optBlue", "optRed", "optGreen", "optBlack", "cmdBeep", "txtBox",
                                 "chkBall", "chkBear", "chkDoll", "chkWagon", "chkTrike", "hsbPick",
                                 "chkTop", "picBall", "cmdBall"));
}

// A node's index in each notification is its place in that order: a picture shown comes at its
// place among those shown, and a control moved to another row leaves its place for its new one.
TEST_F(AccessibleTest, NotificationsCarryTheNodesPlaceInTheOrder) {
    const auto names = [&] {
        std::vector<std::string> out;
        for (auto* child : tree().children(control("frmSample"))) out.push_back(child->name());
        return out;
    };
    tree();
    session().click("chkWagon");
    EXPECT_THAT(recorder.take(), ::testing::Contains("imgWagon child-added 1"));
    session().click("chkBall");
    EXPECT_THAT(recorder.take(), ::testing::Contains("imgBall child-added 1"));
    session().click("chkTrike");
    EXPECT_THAT(recorder.take(), ::testing::Contains("imgTrike child-added 4"));
    session().click("chkWagon");
    EXPECT_THAT(recorder.take(), ::testing::Contains("imgWagon child-removed 2"));
    // Beep! to the top row, right of everything: from after the text box to the end of the row.
    ASSERT_THAT(names(), ElementsAre("fraStuff", "imgBall", "picBall", "imgTrike", "fraPick",
                                     "fraColor", "txtBox", "cmdBeep", "cmdBall"));
    control("cmdBeep").store(Prop::Left, forms::Single{5000});
    control("cmdBeep").store(Prop::Top, forms::Single{120});
    EXPECT_THAT(recorder.take(), ElementsAre("cmdBeep bounds-changed 7", "cmdBeep child-removed 7",
                                             "cmdBeep child-added 3", "cmdBeep bounds-changed 3"));
    EXPECT_THAT(names(), ElementsAre("fraStuff", "imgBall", "picBall", "cmdBeep", "imgTrike",
                                     "fraPick", "fraColor", "txtBox", "cmdBall"));
}

TEST_F(AccessibleTest, StatesFollowTheStoredValues) {
    const struct {
        const char* control;
        std::vector<std::string> states;
    } cases[] = {
        {"optBlue",
         {"enabled", "focusable", "focused", "checkable", "checked", "showing", "visible"}},
        {"optRed", {"enabled", "focusable", "checkable", "showing", "visible"}},
        {"chkBall", {"enabled", "focusable", "checkable", "showing", "visible"}},
        {"cmdBall", {"enabled", "focusable", "showing", "visible"}},
        {"hsbPick", {"enabled", "focusable", "showing", "visible", "horizontal"}},
        {"txtBox", {"enabled", "focusable", "showing", "visible", "editable", "multi line"}},
        {"lblPick", {"enabled", "showing", "visible"}},
        {"shpBall", {"enabled", "showing", "visible"}},
        {"picBall", {"enabled", "focusable", "showing", "visible"}},
        // Hidden at start although each holds its picture.
        {"imgBall", {"enabled"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(states_of(c.control), c.states) << c.control;
    }
    session().click("chkBall");
    EXPECT_THAT(states_of("imgBall"), ElementsAre("enabled", "showing", "visible"));
    EXPECT_THAT(states_of("chkBall"),
                ElementsAre("enabled", "focusable", "checkable", "checked", "showing", "visible"));
    session().focus("hsbPick");
    EXPECT_TRUE(tree().states(control("hsbPick")).has(State::Focused));
    EXPECT_FALSE(tree().states(control("txtBox")).has(State::Focused));
}

TEST_F(AccessibleTest, RelationsGroupTheOptionsAndLabelByTheFrames) {
    EXPECT_THAT(related("optRed", RelationKind::MemberOf),
                UnorderedElementsAre("optBlack", "optGreen", "optRed", "optBlue"));
    // Its own caption names an option button: the group's name is the frame's alone.
    EXPECT_THAT(related("optRed", RelationKind::LabelledBy), IsEmpty());
    // A frame labels what it names, what has no caption of its own.
    EXPECT_THAT(related("fraPick", RelationKind::LabelFor), ElementsAre("hsbPick"));
    EXPECT_THAT(related("hsbPick", RelationKind::LabelledBy), ElementsAre("fraPick"));
    EXPECT_THAT(related("hsbPick", RelationKind::ControllerFor), ElementsAre("lblPick"));
    EXPECT_THAT(related("lblPick", RelationKind::ControlledBy), ElementsAre("hsbPick"));
    EXPECT_THAT(related("chkBall", RelationKind::MemberOf), IsEmpty());
    EXPECT_THAT(tree().relations(control("txtBox")), IsEmpty());
}

// A reader says the group around a control before the control: a frame's caption is either the
// group's name (what it holds has captions of its own) or the name of what it names, never
// both. Its caption stays its text, which flat review reads.
TEST_F(AccessibleTest, EachFramesCaptionIsSaidOnce) {
    int frames = 0;
    for (forms::Control* node : tree().nodes()) {
        if (node->kind() != forms::Kind::Frame) continue;
        ++frames;
        SCOPED_TRACE(node->name());
        const std::string caption = node->string(Prop::Caption);
        int said = tree().name(*node) == caption ? 1 : 0;
        for (forms::Control* child : tree().children(*node)) said += tree().name(*child) == caption;
        EXPECT_EQ(said, 1);
        EXPECT_EQ(tree().text(*node), caption);
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(tree().role(control("fraColor")), Role::Panel);
}

TEST_F(AccessibleTest, BoundsAreInWindowPixels) {
    using forms::accessible::Bounds;
    EXPECT_EQ(tree().bounds(control("frmSample")), (Bounds{0, 0, 386, 340}));
    // Inside a frame: measured from the frame's corner (2040, 2760) + (240, 240) twips.
    EXPECT_EQ(tree().bounds(control("optBlue")), (Bounds{152, 200, 81, 25}));
    // Inside the picture box: its 2-pixel border comes first; the ball rests at the bottom.
    EXPECT_EQ(tree().bounds(control("shpBall")), (Bounds{328 + 2 + 8, 8 + 2 + 252, 33, 33}));
    session().click("cmdBall");
    recorder.take();
    session().advance(100);
    EXPECT_THAT(recorder.take(), ElementsAre("shpBall bounds-changed 0"));
    EXPECT_EQ(tree().bounds(control("shpBall")).y, 8 + 2 + 252 - 6);
}

// The bar's parts where the faces draw them: 73 x 17 pixels at 32, 232, square arrows, and a
// square thumb with 22 pixels of travel.
TEST_F(AccessibleTest, TheScrollBarsPartsAreWhereTheyAreDrawn) {
    using forms::accessible::Bounds;
    using forms::accessible::ScrollBarParts;
    const auto parts = [&] { return tree().scroll_bar_parts(control("hsbPick")); };
    EXPECT_EQ(parts(), (ScrollBarParts{{32, 232, 17, 17},
                                       {49, 232, 0, 17},
                                       {49, 232, 17, 17},
                                       {66, 232, 22, 17},
                                       {88, 232, 17, 17}}));
    session().scroll("hsbPick", forms::ScrollAction::PageRight);
    session().scroll("hsbPick", forms::ScrollAction::PageRight);
    EXPECT_EQ(parts()->thumb, (Bounds{49 + 4, 232, 17, 17})) << "at 20: a fifth of the travel";
    tree().set_value(control("hsbPick"), 100);
    EXPECT_EQ(parts()->thumb, (Bounds{71, 232, 17, 17}));
    EXPECT_EQ(parts()->page_right, (Bounds{88, 232, 0, 17}));
    EXPECT_FALSE(tree().scroll_bar_parts(control("txtBox")));
}

TEST_F(AccessibleTest, ValueAndRangeOfTheScrollBar) {
    const auto range = tree().range(control("hsbPick"));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->value, 0);
    EXPECT_EQ(range->minimum, 0);
    EXPECT_EQ(range->maximum, 100);
    EXPECT_EQ(range->step, 1);
    EXPECT_FALSE(tree().range(control("lblPick")));
}

TEST_F(AccessibleTest, EachUserActionAndProgramWriteSendsItsNotification) {
    const struct {
        const char* what;
        std::function<void(forms::headless::Session&)> act;
        std::vector<std::string> sent;
    } cases[] = {
        {"click Red",
         [](auto& s) { s.click("optRed"); },
         {"optRed state-changed checked on", "optBlue state-changed checked off",
          "frmSample announcement \"Window colour: Red\""}},
        {"click Red again", [](auto& s) { s.click("optRed"); }, {}},
        {"click Ball",
         [](auto& s) { s.click("chkBall"); },
         {"chkBall state-changed checked on", "imgBall child-added 1",
          "imgBall state-changed visible on", "imgBall state-changed showing on",
          "frmSample announcement \"Ball picture shown\""}},
        {"click Ball again",
         [](auto& s) { s.click("chkBall"); },
         {"chkBall state-changed checked off", "imgBall state-changed visible off",
          "imgBall state-changed showing off", "imgBall child-removed 1",
          "frmSample announcement \"Ball picture hidden\""}},
        {"scroll right",
         [](auto& s) { s.scroll("hsbPick", forms::ScrollAction::PageRight); },
         {"hsbPick value-changed", "lblPick name-changed"}},
        {"start the ball",
         [](auto& s) { s.click("cmdBall"); },
         {"frmSample announcement \"Ball moving, near the bottom\"", "cmdBall name-changed"}},
        {"a tick", [](auto& s) { s.advance(100); }, {"shpBall bounds-changed 0"}},
        // Any write of a place or a size, by any program: the ball's box and what is inside it.
        {"Width",
         [](auto& s) { s.runtime().set(s.control("picBall"), Prop::Width, forms::Single{900}); },
         {"picBall bounds-changed 1", "shpBall bounds-changed 0"}},
        {"Height",
         [](auto& s) { s.runtime().set(s.control("shpBall"), Prop::Height, forms::Single{450}); },
         {"shpBall bounds-changed 0"}},
        {"Left",
         [](auto& s) { s.runtime().set(s.control("picBall"), Prop::Left, forms::Single{3000}); },
         {"picBall bounds-changed 1", "shpBall bounds-changed 0"}},
        {"beep", [](auto& s) { s.click("cmdBeep"); }, {"frmSample announcement \"Beep\""}},
        {"type", [](auto& s) { s.type("txtBox", "ab"); }, {"txtBox text-inserted 0+2 \"ab\""}},
        {"type inside",
         [](auto& s) {
             s.type("txtBox",
                    "a\xC3\xA9\xC3\xA9"
                    "b");
         },
         {"txtBox text-inserted 1+2 \"\xC3\xA9\xC3\xA9\""}},
        {"replace one character",
         [](auto& s) {
             s.type("txtBox",
                    "a\xC3\xA9\xC3\xA8"
                    "b");
         },
         {"txtBox text-deleted 2+1 \"\xC3\xA9\"", "txtBox text-inserted 2+1 \"\xC3\xA8\""}},
        {"delete all",
         [](auto& s) { s.type("txtBox", ""); },
         {"txtBox text-deleted 0+4 \"a\xC3\xA9\xC3\xA8"
          "b\""}},
    };
    tree();
    for (const auto& c : cases) {
        c.act(session());
        EXPECT_EQ(recorder.take(), c.sent) << c.what;
    }
}

TEST_F(AccessibleTest, ActionsRunAsTheUsersOwn) {
    EXPECT_THAT(tree().actions(control("cmdBeep")), ElementsAre("click"));
    EXPECT_THAT(tree().actions(control("shpBall")), IsEmpty());
    EXPECT_THAT(tree().actions(control("hsbPick")), IsEmpty());

    clear_trace();
    EXPECT_TRUE(tree().do_action(control("cmdBeep"), 0));
    EXPECT_EQ(session().beeps(), 1);
    EXPECT_TRUE(tree().do_action(control("chkBall"), 0));
    EXPECT_TRUE(control("imgBall").boolean(Prop::Visible));
    EXPECT_FALSE(tree().do_action(control("shpBall"), 0));
    EXPECT_FALSE(tree().do_action(control("cmdBeep"), 1));

    // Setting the value is the user's: Change follows, and no Scroll, since nothing was dragged.
    clear_trace();
    recorder.take();
    EXPECT_TRUE(tree().set_value(control("hsbPick"), 7));
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 7");
    EXPECT_THAT(calls(), ElementsAre("hsbPick_Change{", "read hsbPick.Value",
                                     "write lblPick.Caption \" 7\"", "}"));
    EXPECT_THAT(recorder.take(), ElementsAre("hsbPick value-changed", "lblPick name-changed"));
    EXPECT_EQ(tree().name(control("lblPick")), " 7");
    for (double refused : {-1.0, 101.0, std::nan("")}) {
        EXPECT_FALSE(tree().set_value(control("hsbPick"), refused)) << refused;
    }
    EXPECT_FALSE(tree().set_value(control("lblPick"), 3));
    EXPECT_EQ(control("hsbPick").integer(Prop::Value), 7);

    EXPECT_TRUE(tree().set_text(control("txtBox"), "hi"));
    EXPECT_EQ(control("txtBox").string(Prop::Text), "hi");
    EXPECT_FALSE(tree().set_text(control("lblPick"), "hi"));
}

TEST_F(AccessibleTest, NothingActsOnAHiddenOrDisabledControl) {
    tree();
    control("cmdBeep").store(Prop::Enabled, forms::False);
    EXPECT_THAT(recorder.take(), ElementsAre("cmdBeep state-changed enabled off",
                                             "cmdBeep state-changed focusable off"));
    EXPECT_FALSE(tree().do_action(control("cmdBeep"), 0));
    EXPECT_EQ(session().beeps(), 0);
    // A hidden frame hides what it holds.
    control("fraPick").store(Prop::Visible, forms::False);
    EXPECT_THAT(
        recorder.take(),
        ElementsAre("fraPick state-changed visible off", "fraPick state-changed showing off",
                    "hsbPick state-changed showing off", "hsbPick state-changed focusable off",
                    "lblPick state-changed showing off"));
    EXPECT_FALSE(tree().set_value(control("hsbPick"), 3));
}

TEST_F(AccessibleTest, TheWindowIsActiveWhileItHasTheKeyboard) {
    tree().window_activated(true);
    tree().window_activated(true);
    EXPECT_THAT(recorder.take(),
                ElementsAre("frmSample state-changed active on", "optBlue state-changed focused on",
                            "optBlue focus-gained"));
    EXPECT_TRUE(tree().states(control("frmSample")).has(State::Active));
    EXPECT_FALSE(tree().states(control("optBlue")).has(State::Active));
    tree().window_activated(false);
    EXPECT_THAT(recorder.take(), ElementsAre("frmSample state-changed active off"));
    // Each return to the front says the window, then the control that has the focus.
    session().focus("cmdBeep");
    recorder.take();
    tree().window_activated(true);
    EXPECT_THAT(recorder.take(),
                ElementsAre("frmSample state-changed active on", "cmdBeep state-changed focused on",
                            "cmdBeep focus-gained"));
}

TEST_F(AccessibleTest, FocusIsLostBeforeItIsGained) {
    tree();
    EXPECT_EQ(tree().focused(), &control("optBlue"));
    session().key(forms::Key::Tab);
    session().focus("cmdBeep");
    session().key(forms::Key::Tab, true);
    EXPECT_THAT(recorder.take(),
                ElementsAre("optBlue state-changed focused off", "optBlue focus-lost",
                            "cmdBeep state-changed focused on", "cmdBeep focus-gained",
                            "cmdBeep state-changed focused off", "cmdBeep focus-lost",
                            "optBlue state-changed focused on", "optBlue focus-gained"));
}

TEST_F(AccessibleTest, TheCaretIsInCharacters) {
    tree();
    session().type("txtBox", "\xC3\xA9t\xC3\xA9");
    recorder.take();
    tree().caret_moved(control("txtBox"), {2, 0, 2});
    tree().caret_moved(control("txtBox"), {2, 0, 2});
    EXPECT_THAT(recorder.take(), ElementsAre("txtBox caret-moved 2", "txtBox selection-changed"));
    EXPECT_EQ(forms::accessible::byte_offset("\xC3\xA9t\xC3\xA9", 2), 3u);
    EXPECT_EQ(forms::accessible::character_count("\xC3\xA9t\xC3\xA9"), 3);
    // A caret past a text that has shrunk is kept at its end.
    session().type("txtBox", "x");
    EXPECT_EQ(tree().caret(control("txtBox")).offset, 1);
}

}  // namespace
}  // namespace sample::testing

namespace sample::testing {
namespace {

using forms::accessible::Boundary;
using forms::accessible::Granularity;
using forms::accessible::Side;
using forms::accessible::TextSpan;

// A layout as a backend gives it: ten pixels a character, twenty a line, wrapped at five.
class GridLayout : public forms::accessible::TextLayout {
  public:
    std::vector<int> line_starts() const override { return {0, 5, 8}; }
    std::optional<Box> character(int offset) const override {
        if (offset > 9) return std::nullopt;  // scrolled out of sight
        const int line = offset < 5 ? 0 : offset < 8 ? 1 : 2;
        const int column = offset - (line == 0 ? 0 : line == 1 ? 5 : 8);
        return Box{100 + 10 * column, 50 + 20 * line, 10, 20};
    }
};

TEST_F(AccessibleTest, TheTextBoxIsReadByItsStretchesAndDrawnCharacters) {
    tree();
    session().type("txtBox", "ab c\xC3\xA9\nde fg");  // 11 characters, two lines
    const auto& box = control("txtBox");
    EXPECT_EQ(tree().text_around(box, 4, Boundary::WordStart, Side::At),
              (TextSpan{3, 6, "c\xC3\xA9\n"}));
    EXPECT_EQ(tree().text_around(box, 2, Boundary::LineStart, Side::After),
              (TextSpan{6, 11, "de fg"}));
    EXPECT_EQ(tree().text_of_granularity(box, 7, Granularity::Line), (TextSpan{6, 11, "de fg"}));
    // Other kinds have no text to read.
    EXPECT_EQ(tree().text_around(control("lblPick"), 0, Boundary::Char, Side::At), TextSpan{});
    EXPECT_FALSE(tree().character_bounds(control("lblPick"), 0));

    // Without a layout the tree estimates one cell a character, inside the box.
    const auto outer = tree().bounds(box);
    const auto first = tree().character_bounds(box, 0), second = tree().character_bounds(box, 7);
    ASSERT_TRUE(first && second);
    EXPECT_GT(first->x, outer.x);
    EXPECT_GT(first->y, outer.y);
    EXPECT_GT(second->y, first->y);  // the second line below the first
    EXPECT_EQ(tree().offset_at_point(box, second->x + 1, second->y + 1), 7);
    EXPECT_FALSE(tree().character_bounds(box, 12));
    // The first cell sits in the box's corner, as far from its left edge as from its top; the
    // others follow it a cell apart, a character of two bytes one cell, each line from the left.
    EXPECT_EQ(first->x - outer.x, first->y - outer.y);
    EXPECT_LT(first->x - outer.x, first->width);
    for (const auto& [offset, column, line] :
         {std::tuple{1, 1, 0}, {4, 4, 0}, {5, 5, 0}, {6, 0, 1}, {7, 1, 1}, {11, 5, 1}}) {
        SCOPED_TRACE(offset);
        const auto cell = tree().character_bounds(box, offset);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->x, first->x + column * first->width);
        EXPECT_EQ(cell->y, first->y + line * first->height);
    }

    // With one, its places and its wrapped lines.
    GridLayout layout;
    tree().set_text_layout(box, &layout);
    EXPECT_EQ(tree().character_bounds(box, 6), (forms::accessible::Bounds{110, 70, 10, 20}));
    EXPECT_EQ(tree().range_bounds(box, 3, 7), (forms::accessible::Bounds{100, 50, 50, 40}));
    EXPECT_EQ(tree().offset_at_point(box, 125, 75), 7);
    EXPECT_EQ(tree().offset_at_point(box, 10, 10), std::nullopt);
    EXPECT_EQ(tree().text_of_granularity(box, 2, Granularity::Line),
              (TextSpan{0, 5, "ab c\xC3\xA9"}));
    EXPECT_FALSE(tree().character_bounds(box, 10));
    tree().set_text_layout(box, nullptr);
    EXPECT_EQ(tree().text_of_granularity(box, 2, Granularity::Line),
              (TextSpan{0, 6, "ab c\xC3\xA9\n"}));
}

// A backend that draws another face in the font's place says which.
class StandInLayout : public GridLayout {
  public:
    std::string family() const override { return "DejaVu Sans"; }
};

TEST_F(AccessibleTest, TheFamilyIsTheOneDrawn) {
    tree();
    const auto& box = control("txtBox");
    EXPECT_EQ(tree().text_attributes(box).family, "MS Sans Serif") << "with no layout";
    const StandInLayout drawn;
    tree().set_text_layout(box, &drawn);
    EXPECT_EQ(tree().text_attributes(box).family, "DejaVu Sans");
    const GridLayout own;
    tree().set_text_layout(box, &own);
    EXPECT_EQ(tree().text_attributes(box).family, "MS Sans Serif") << "a layout of the font's own";
    tree().set_text_layout(box, nullptr);
}

TEST_F(AccessibleTest, TheTextIsInTheBoxsFontAndColours) {
    const auto a = tree().text_attributes(control("txtBox"));
    EXPECT_EQ(a.family, "MS Sans Serif");
    EXPECT_DOUBLE_EQ(a.points, 9.75);
    EXPECT_EQ(a.weight, 400);
    EXPECT_FALSE(a.italic);
    EXPECT_EQ(a.foreground, 0x000000u);
    EXPECT_EQ(a.background, 0xFFFFFFu);
}

}  // namespace
}  // namespace sample::testing

namespace sample::testing {
namespace {

TEST_F(AccessibleTest, EachDemonstrationAnnouncesWhatItDid) {
    const struct {
        const char* what;
        std::function<void(forms::headless::Session&)> act;
        std::vector<std::string> said;
    } cases[] = {
        {"Red", [](auto& s) { s.click("optRed"); }, {"Window colour: Red"}},
        {"Black", [](auto& s) { s.click("optBlack"); }, {"Window colour: Black"}},
        {"Green", [](auto& s) { s.click("optGreen"); }, {"Window colour: Green"}},
        {"Blue", [](auto& s) { s.click("optBlue"); }, {"Window colour: Blue"}},
        {"Bear", [](auto& s) { s.click("chkBear"); }, {"Bear picture shown"}},
        {"Bear again", [](auto& s) { s.click("chkBear"); }, {"Bear picture hidden"}},
        {"Top", [](auto& s) { s.click("chkTop"); }, {"Top picture shown"}},
        {"Start", [](auto& s) { s.click("cmdBall"); }, {"Ball moving, near the bottom"}},
        {"Stop", [](auto& s) { s.click("cmdBall"); }, {"Ball stopped, near the bottom"}},
        {"Beep!", [](auto& s) { s.click("cmdBeep"); }, {"Beep"}},
        {"the scroll bar",
         [](auto& s) { s.scroll("hsbPick", forms::ScrollAction::PageRight); },
         {}},
        {"typing", [](auto& s) { s.type("txtBox", "a"); }, {}},
    };
    tree();
    for (const auto& c : cases) {
        c.act(session());
        EXPECT_EQ(announced(), c.said) << c.what;
    }
}

TEST_F(AccessibleTest, TheBallIsAnnouncedOnStartStopAndEachBounceNeverPerTick) {
    tree();
    session().click("cmdBall");
    const std::size_t from = trace_size();
    session().advance(10'000);
    session().click("cmdBall");
    const std::vector<std::string> said = announced();
    // std::count, not std::ranges::count: the page's C++ library has no ranges::count yet.
    const std::vector<std::string> called = calls(from);
    const auto beeps = static_cast<std::size_t>(std::count(called.begin(), called.end(), "beep"));
    ASSERT_GE(beeps, 1u) << "ten seconds take the ball to an edge at least once";
    EXPECT_LE(said.size(), 4u);
    ASSERT_EQ(said.size(), beeps + 2) << ::testing::PrintToString(said);
    EXPECT_EQ(said.front(), "Ball moving, near the bottom");
    // Up first: the bounces alternate from the top.
    for (std::size_t i = 0; i < beeps; ++i) {
        EXPECT_EQ(said[1 + i], i % 2 == 0 ? "Bounce at the top" : "Bounce at the bottom") << i;
    }
    EXPECT_THAT(said.back(), ::testing::StartsWith("Ball stopped, near the "));
}

TEST_F(AccessibleTest, TheBallsPlaceIsReadOnDemandWithoutEventsPerTick) {
    tree();
    EXPECT_EQ(tree().description(control("shpBall")), "Ball stopped, near the bottom");
    EXPECT_EQ(tree().description(control("picBall")), "Ball stopped, near the bottom");
    EXPECT_EQ(tree().description(control("cmdBall")), "");
    session().click("cmdBall");
    recorder.take();
    // Up from the bottom: through the middle to the top, one description per third.
    std::vector<std::string> seen;
    for (int tick = 0; tick < 60; ++tick) {
        session().advance(100);
        const std::string now = tree().description(control("shpBall"));
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    // Each tick sends its move and nothing else; a bounce its announcement.
    for (const std::string& line : recorder.take()) {
        EXPECT_THAT(line, ::testing::AnyOf("shpBall bounds-changed 0",
                                           "frmSample announcement \"Bounce at the top\""));
    }
    EXPECT_THAT(seen, ::testing::IsSupersetOf({"Ball moving, near the bottom",
                                               "Ball moving, near the middle",
                                               "Ball moving, near the top"}));
    EXPECT_EQ(seen[0], "Ball moving, near the bottom");
    EXPECT_EQ(seen[1], "Ball moving, near the middle");
    EXPECT_EQ(seen[2], "Ball moving, near the top");
}

// A table with the program's words changed, to read the fields' rules on their own.
class AnnouncementFieldsTest : public AccessibleTest {
  protected:
    void alter(forms::FormClass& form) override {
        form.accessibility.announcements = {
            {"frmSample", "BackColor", "colour {frmSample.BackColor}"},
            {"imgBear", "Visible",
             "{imgBear.Visible|on|off} {imgBear.Nonsense} {nobody.Visible} {imgBear.Visible|one}"},
            {"timBall", "Enabled", "{shpBall.place|high|half|low} {unclosed"},
        };
        form.accessibility.colours = {{forms::Colour{0x0000FF}, "Red"},
                                      {forms::Colour{0x00FF00}, "Green"}};
    }
};

TEST_F(AnnouncementFieldsTest, FieldsAreFilledOrSaidAsWritten) {
    tree();
    session().click("optRed");
    session().click("chkBear");
    session().click("cmdBall");
    EXPECT_EQ(announced(), (std::vector<std::string>{
                               "colour Red",
                               "on {imgBear.Nonsense} {nobody.Visible} {imgBear.Visible|one}",
                               "low {unclosed",
                           }));
}

TEST(ColourNames, AColourNotNamedIsSaidAsTheNearestNamedOne) {
    const std::vector<forms::accessible::ColourName> named = {
        {forms::Colour{0x000000}, "Black"},
        {forms::Colour{0x0000FF}, "Red"},
        {forms::Colour{0x00FF00}, "Green"},
        {forms::Colour{0xFFFFFF}, "White"},
        {forms::Colour{0x000080}, "Dark red"}};
    const struct {
        std::uint32_t bgr;
        const char* name;
    } cases[] = {
        {0x0000FF, "Red"},   {0x0000F0, "Red"},   {0x1010E0, "Red"},   {0x000090, "Dark red"},
        {0x000030, "Black"}, {0x00E000, "Green"}, {0xF0F0F0, "White"}, {0x000000, "Black"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::accessible::colour_name(forms::Colour{c.bgr}, named), c.name)
            << std::hex << c.bgr;
    }
    EXPECT_EQ(forms::accessible::colour_name(forms::Colour{0x123456}, {}), "");
}

}  // namespace
}  // namespace sample::testing
