// The colour choice, the toy pictures, the number picker and the beep button.
#include <gmock/gmock.h>

#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Prop;
using ::testing::ElementsAre;

std::uint32_t surface(forms::headless::Session& s) {
    return s.window().root().colour(Prop::BackColor).rgb;
}

TEST_F(SampleTest, EachOptionPaintsTheSurfaceWithItsColour) {
    const struct {
        const char* option;
        std::uint32_t colour;
    } options[] = {
        {"optRed", 0x000000FF},  {"optGreen", 0x0000FF00}, {"optBlack", 0x00000000},
        {"optBlue", 0x00FF0000}, {"optBlack", 0x00000000}, {"optBlack", 0x00000000},
    };
    auto& s = started();
    for (const auto& o : options) {
        clear_trace();
        s.click(o.option);
        EXPECT_EQ(surface(s), o.colour) << o.option;
        // One write of the colour and nothing read, also when the option was selected already.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", o.colour);
        EXPECT_THAT(calls(), ElementsAre(std::string(o.option) + "_Click{",
                                         std::string("write frmSample.BackColor ") + hex, "}"));
        for (const char* other : {"optRed", "optGreen", "optBlack", "optBlue"}) {
            EXPECT_EQ(control(other).boolean(Prop::Value), std::string(other) == o.option);
        }
    }
}

TEST_F(SampleTest, RedGreenBlackBlueEndsBlue) {
    auto& s = started();
    for (const char* option : {"optRed", "optGreen", "optBlack", "optBlue"}) s.click(option);
    EXPECT_EQ(surface(s), 0x00FF0000u);
}

TEST_F(SampleTest, TheColourChangesNoControlsOwnColours) {
    auto& s = started();
    std::vector<std::uint32_t> before;
    for (const auto& c : s.window().controls()) {
        if (c->has(Prop::BackColor) && c->kind() != forms::Kind::Form) {
            before.push_back(c->colour(Prop::BackColor).rgb);
        }
    }
    for (const char* option : {"optBlack", "optGreen", "optRed"}) s.click(option);
    std::vector<std::uint32_t> after;
    for (const auto& c : s.window().controls()) {
        if (c->has(Prop::BackColor) && c->kind() != forms::Kind::Form) {
            after.push_back(c->colour(Prop::BackColor).rgb);
        }
    }
    EXPECT_EQ(before, after);
}

const struct {
    const char* box;
    const char* image;
} toys[] = {{"chkTop", "imgTop"},   {"chkTrike", "imgTrike"}, {"chkWagon", "imgWagon"},
            {"chkDoll", "imgDoll"}, {"chkBear", "imgBear"},   {"chkBall", "imgBall"}};

std::vector<std::string> shown_images(forms::headless::Session& s) {
    std::vector<std::string> shown;
    for (const auto& t : toys) {
        if (s.control(t.image).boolean(Prop::Visible)) shown.push_back(t.image);
    }
    return shown;
}

TEST_F(SampleTest, EachToyBoxShowsItsOwnPictureAndNoOther) {
    for (const auto& t : toys) {
        SCOPED_TRACE(t.box);
        auto& s = started();
        clear_trace();
        s.click(t.box);
        EXPECT_THAT(shown_images(s), ElementsAre(t.image));
        EXPECT_THAT(calls(), ElementsAre(std::string(t.box) + "_Click{",
                                         std::string("read ") + t.box + ".Value",
                                         std::string("write ") + t.image + ".Visible True", "}"));
        s.click(t.box);
        EXPECT_TRUE(shown_images(s).empty());
    }
}

TEST_F(SampleTest, TogglingOnePictureLeavesTheOthers) {
    auto& s = started();
    for (const auto& t : toys) s.click(t.box);
    EXPECT_EQ(shown_images(s).size(), 6u);
    std::vector<int> told_before;
    for (const auto& c : s.window().controls()) told_before.push_back(s.backend().changes(*c));
    s.click("chkDoll");
    // Only the box and its picture are repainted.
    for (std::size_t i = 0; i < s.window().controls().size(); ++i) {
        const forms::Control& c = *s.window().controls()[i];
        const bool toggled = c.name() == "chkDoll" || c.name() == "imgDoll";
        EXPECT_EQ(s.backend().changes(c) > told_before[i], toggled) << c.name();
    }
    EXPECT_THAT(shown_images(s),
                ElementsAre("imgTop", "imgTrike", "imgWagon", "imgBear", "imgBall"));
    // Showing and hiding moves nothing.
    for (const auto& t : toys) {
        EXPECT_EQ(control(t.image).single(Prop::Width), 975);
        EXPECT_EQ(control(t.image).single(Prop::Height), 1095);
    }
    EXPECT_EQ(control("imgDoll").single(Prop::Left), 1560);
    EXPECT_EQ(control("imgDoll").single(Prop::Top), 1560);
}

TEST_F(SampleTest, OnlyACheckedBoxShowsItsPicture) {
    const struct {
        forms::Integer value;
        bool visible;
    } cases[] = {{0, false}, {1, true}, {2, false}, {7, false}};
    auto& s = started();
    for (const auto& c : cases) {
        control("chkBall").store(Prop::Value, c.value);
        control("imgBall").store(Prop::Visible, c.visible ? forms::False : forms::True);
        clear_trace();
        s.fire("chkBall", forms::Event::Click);
        EXPECT_EQ(control("imgBall").boolean(Prop::Visible), c.visible) << c.value;
        // The picture's state is written on every call, whatever it was.
        EXPECT_EQ(calls().size(), 4u);
    }
}

TEST_F(SampleTest, ThePickerShowsTheValueWithALeadingBlank) {
    auto& s = started();
    EXPECT_EQ(control("lblPick").string(Prop::Caption), "0");
    s.scroll("hsbPick", forms::ScrollAction::LineRight);
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 1");
    s.scroll("hsbPick", forms::ScrollAction::LineLeft);
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 0");  // not the "0" of the start
    s.scroll("hsbPick", forms::ScrollAction::PageRight);
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 10");
    for (int i = 0; i < 12; ++i) s.scroll("hsbPick", forms::ScrollAction::PageRight);
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 100");
    clear_trace();
    s.scroll("hsbPick", forms::ScrollAction::LineRight);  // at the end: nothing happens
    EXPECT_TRUE(calls().empty());
}

TEST_F(SampleTest, DraggingTheThumbShowsEveryValueOnTheWay) {
    auto& s = started();
    std::vector<std::string> shown;
    for (int v = 0; v <= 100; v += 7) {
        s.drag("hsbPick", static_cast<forms::Integer>(v));
        shown.push_back(control("lblPick").string(Prop::Caption));
    }
    s.drag("hsbPick", 100);
    clear_trace();
    s.release("hsbPick");
    EXPECT_EQ(shown.front(), "0");  // no move yet, no event
    EXPECT_EQ(shown[1], " 7");
    EXPECT_EQ(shown.back(), " 98");
    EXPECT_EQ(control("lblPick").string(Prop::Caption), " 100");
    EXPECT_THAT(calls(), ElementsAre("hsbPick_Change{", "read hsbPick.Value",
                                     "write lblPick.Caption \" 100\"", "}"));
}

TEST_F(SampleTest, BeepAsksForOneBeepAndTouchesNothing) {
    auto& s = started();
    s.type("txtBox", "Typed text — ünïcödé ✓\nsecond line");
    s.click("chkBall");
    s.click("optGreen");
    std::vector<std::string> before;
    for (const auto& c : s.window().controls()) {
        for (const auto& info : forms::properties_of(c->kind())) {
            before.push_back(forms::describe(c->value(info.prop)));
        }
    }
    clear_trace();
    s.click("cmdBeep");
    s.click("cmdBeep");
    EXPECT_EQ(s.beeps(), 2);
    EXPECT_THAT(calls(), ElementsAre("cmdBeep_Click{", "beep", "}", "cmdBeep_Click{", "beep", "}"));
    std::vector<std::string> after;
    for (const auto& c : s.window().controls()) {
        for (const auto& info : forms::properties_of(c->kind())) {
            after.push_back(forms::describe(c->value(info.prop)));
        }
    }
    EXPECT_EQ(before, after);
    EXPECT_EQ(control("txtBox").string(Prop::Text), "Typed text — ünïcödé ✓\nsecond line");
}

TEST_F(SampleTest, TypedTextSurvivesThePanelsAndIsGoneNextRun) {
    auto& s = started();
    const std::string pasted(forms::kTextBoxCapacity, 'x');  // all that the box holds
    s.type("txtBox", pasted);
    s.click("cmdBall");
    s.advance(10'000);
    s.click("optRed");
    s.click("chkTop");
    s.scroll("hsbPick", forms::ScrollAction::PageRight);
    EXPECT_EQ(control("txtBox").string(Prop::Text), pasted);
    auto& again = started();
    EXPECT_EQ(again.control("txtBox").string(Prop::Text), "");
}

TEST_F(SampleTest, TextBeyondWhatTheBoxHoldsIsRefusedWithABeep) {
    auto& s = started();
    s.type("txtBox", "earlier");
    const struct {
        std::size_t bytes;
        bool taken;
    } cases[] = {{forms::kTextBoxCapacity, true},
                 {forms::kTextBoxCapacity + 1, false},
                 {8 * 1024 * 1024, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string before = control("txtBox").string(Prop::Text);
        const int beeps = s.beeps();
        const std::string typed(c.bytes, 'y');
        s.type("txtBox", typed);
        EXPECT_TRUE(control("txtBox").string(Prop::Text) == (c.taken ? typed : before));
        EXPECT_EQ(s.beeps(), beeps + (c.taken ? 0 : 1));
    }
}

}  // namespace
}  // namespace sample::testing
