// Which way each of the user's ways of moving a scroll bar goes: towards Max for the right and
// down arrows, Page Down, End and a notch down the wheel, whichever of Min and Max is larger.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/headless/headless.h"

namespace {

using forms::Key;
using forms::Prop;
using forms::ScrollAction;
using forms::headless::Session;

struct BarForm : forms::Form {};

forms::ProjectDescription project(std::string& definition, int min, int max) {
    definition = "Form frmTest {\n    HScrollBar hsbA { TabIndex: 0 Min: " + std::to_string(min) +
                 " Max: " + std::to_string(max) +
                 " Value: 50 SmallChange: 1 LargeChange: 10 }\n}\n";
    forms::ProjectDescription d;
    d.title = "Test";
    d.startup_form = "frmTest";
    d.forms.push_back(
        {"frmTest", "test.form", definition, [] { return std::make_unique<BarForm>(); }, {}});
    return d;
}

TEST(ScrollBarDirection, TowardsMaxIsRightAndDownWhicheverEndIsLarger) {
    const struct {
        const char* name;
        std::function<void(Session&)> act;
        int towards_max;  // the move, in steps towards Max
    } actions[] = {
        {"right arrow", [](Session& s) { s.scroll("hsbA", ScrollAction::LineRight); }, 1},
        {"left arrow", [](Session& s) { s.scroll("hsbA", ScrollAction::LineLeft); }, -1},
        {"track right of the thumb", [](Session& s) { s.scroll("hsbA", ScrollAction::PageRight); },
         10},
        {"track left of the thumb", [](Session& s) { s.scroll("hsbA", ScrollAction::PageLeft); },
         -10},
        {"key Right", [](Session& s) { s.key(Key::Right); }, 1},
        {"key Down", [](Session& s) { s.key(Key::Down); }, 1},
        {"key Left", [](Session& s) { s.key(Key::Left); }, -1},
        {"key Up", [](Session& s) { s.key(Key::Up); }, -1},
        {"Page Down", [](Session& s) { s.key(Key::PageDown); }, 10},
        {"Page Up", [](Session& s) { s.key(Key::PageUp); }, -10},
        {"two notches down the wheel", [](Session& s) { s.wheel("hsbA", 2); }, 2},
        {"a notch up the wheel", [](Session& s) { s.wheel("hsbA", -1); }, -1},
    };
    const struct {
        const char* name;
        int min, max;
    } ranges[] = {{"Min below Max", 0, 100}, {"Min above Max", 100, 0}};
    for (const auto& range : ranges) {
        for (const auto& action : actions) {
            SCOPED_TRACE(std::string(range.name) + ", " + action.name);
            std::string definition;
            Session s(project(definition, range.min, range.max));
            ASSERT_TRUE(s.start());
            s.focus("hsbA");
            action.act(s);
            const int direction = range.max > range.min ? 1 : -1;
            EXPECT_EQ(s.control("hsbA").integer(Prop::Value), 50 + direction * action.towards_max);
        }
        // Home and End go to Min and Max, whichever is larger.
        std::string definition;
        Session s(project(definition, range.min, range.max));
        ASSERT_TRUE(s.start());
        s.focus("hsbA");
        s.key(Key::Home);
        EXPECT_EQ(s.control("hsbA").integer(Prop::Value), range.min) << range.name;
        s.key(Key::End);
        EXPECT_EQ(s.control("hsbA").integer(Prop::Value), range.max) << range.name;
    }
}

}  // namespace
