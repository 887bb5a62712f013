// Start-up of Sample: the window as its definition makes it, the load sequence, and how a
// failure on the way ends the program before the window shows.
#include <gmock/gmock.h>

#include <algorithm>

#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Kind;
using forms::Prop;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every control as its definition makes it, before the load changes any: its place in the
// tree, and each value the definition gives, or else its kind's default.
TEST_F(SampleTest, TheWindowIsMadeAsItsDefinitionSays) {
    const forms::FormDefinition definition =
        forms::read_definition(frm_sample_definition(), "frmSample.form");
    auto& s = make();
    bool seen = false;
    forms::TestHooks(session().runtime()).set_trace([&](const forms::TraceEntry& e) {
        if (seen || e.what != forms::TraceEntry::What::HandlerStarted) return;
        seen = true;
        const auto& controls = s.window().controls();
        ASSERT_EQ(controls.size(), 28u);  // the window and its 27 controls
        const auto check = [&](const forms::ControlDefinition& want, const forms::Control& got,
                               const forms::Control* container, auto& self) -> void {
            SCOPED_TRACE(want.name);
            EXPECT_EQ(got.name(), want.name);
            EXPECT_EQ(got.kind(), want.kind);
            EXPECT_EQ(got.container(), container);
            for (const forms::PropertyInfo& info : forms::properties_of(want.kind)) {
                if (!info.in_definition) continue;  // computed from the others
                EXPECT_EQ(got.value(info.prop), want.value_or(info))
                    << forms::prop_name(info.prop) << " is "
                    << forms::describe(got.value(info.prop));
            }
            ASSERT_EQ(got.children().size(), want.children.size());
            for (std::size_t i = 0; i < want.children.size(); ++i) {
                const forms::Control& child = *got.children()[i];
                // Controls are made in definition order, a container's children right after it.
                EXPECT_EQ(controls[child.index()].get(), &child);
                self(want.children[i], child, &got, self);
            }
        };
        check(definition.window, s.window().root(), nullptr, check);
        std::vector<int> order;
        for (const forms::ControlDefinition* d : definition.controls()) {
            order.push_back(s.window().find(d->name)->index());
        }
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    });
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.window().root().name(), "frmSample");
    EXPECT_EQ(s.window().root().string(Prop::Caption), "Lumora - Sample");
}

TEST_F(SampleTest, EveryPictureTheDefinitionNamesIsCarried) {
    auto& s = started();
    int pictures = 0;
    for (const auto& c : s.window().controls()) {
        if (!c->has(Prop::Picture)) continue;
        const std::string& asset = std::get<forms::Picture>(c->value(Prop::Picture)).asset;
        SCOPED_TRACE(c->name());
        EXPECT_FALSE(asset.empty());
        // Hidden, but holding its picture: at least a placeable header of 22 bytes.
        EXPECT_GT(s.runtime().picture(asset).size(), 22u) << asset;
        EXPECT_TRUE(c->boolean(Prop::Stretch));
        ++pictures;
    }
    EXPECT_EQ(pictures, 6);  // the six toys
}

TEST_F(SampleTest, OnlyTheBallsBoxTheBallAndTheLabelHaveColoursOfTheirOwn) {
    // The frames, buttons and other controls keep their kinds' colours on whatever colour the
    // window has.
    const forms::FormDefinition definition =
        forms::read_definition(frm_sample_definition(), "frmSample.form");
    std::vector<std::string> coloured;
    for (const forms::ControlDefinition* c : definition.controls()) {
        EXPECT_EQ(c->find(Prop::ForeColor), nullptr) << c->name;
        if (c->find(Prop::BackColor)) coloured.push_back(c->name);
    }
    EXPECT_THAT(coloured, ElementsAre("picBall", "shpBall", "lblPick"));
}

TEST_F(SampleTest, ControlsLieInsideTheirContainersAndOverlapOnlyAsDesigned) {
    auto& s = started();
    struct Box {
        double l, t, r, b;
    };
    const auto box = [](const forms::Control& c) {
        const double l = c.single(Prop::Left), t = c.single(Prop::Top);
        return Box{l, t, l + c.single(Prop::Width), t + c.single(Prop::Height)};
    };
    std::vector<std::string> overlaps;
    for (const auto& c : s.window().controls()) {
        if (c->kind() == Kind::Form || c->kind() == Kind::Timer) continue;
        const forms::Control& parent = *c->container();
        const double width = parent.kind() == Kind::Form ? parent.single(Prop::ClientWidth)
                                                         : parent.single(Prop::Width);
        const double height = parent.kind() == Kind::Form ? parent.single(Prop::ClientHeight)
                                                          : parent.single(Prop::Height);
        const Box b = box(*c);
        EXPECT_TRUE(b.l >= 0 && b.t >= 0 && b.r <= width && b.b <= height) << c->name();
        for (const forms::Control* other : parent.children()) {
            if (other == c.get() || other->kind() == Kind::Timer || other->index() < c->index()) {
                continue;
            }
            const Box o = box(*other);
            const double across = std::min(b.r, o.r) - std::max(b.l, o.l);
            const double down = std::min(b.b, o.b) - std::max(b.t, o.t);
            if (across > 0 && down > 0) {
                overlaps.push_back(c->name() + "/" + other->name() + " " +
                                   std::to_string(static_cast<int>(std::min(across, down))));
            }
        }
    }
    std::sort(overlaps.begin(), overlaps.end());
    EXPECT_THAT(overlaps,
                ElementsAre("chkBear/chkBall 15", "chkDoll/chkBear 15", "chkTop/chkDoll 15",
                            "chkTop/chkWagon 15", "chkTrike/chkWagon 15", "hsbPick/lblPick 15",
                            // the two rows of two also touch corner to corner
                            "optBlack/optBlue 15", "optBlack/optGreen 15", "optBlack/optRed 15",
                            "optGreen/optBlue 15", "optGreen/optRed 15", "optRed/optBlue 15"));
}

TEST_F(SampleTest, TabOrderSkipsWhatCannotHoldTheFocus) {
    auto& s = started();
    std::vector<std::string> names;
    for (const forms::Control* c : forms::tab_order(s.window())) names.push_back(c->name());
    EXPECT_THAT(names, ElementsAre("optBlue", "optRed", "optGreen", "optBlack", "cmdBeep", "txtBox",
                                   "chkBall", "chkBear", "chkDoll", "chkWagon", "chkTrike",
                                   "hsbPick", "chkTop", "picBall", "cmdBall"));
}

TEST_F(SampleTest, BeforeTheLoadEverythingHasItsDesignValue) {
    auto& s = make();
    bool checked = false;
    forms::TestHooks(session().runtime()).set_trace([&](const forms::TraceEntry& e) {
        if (checked || e.what != forms::TraceEntry::What::HandlerStarted) return;
        checked = true;
        EXPECT_EQ(e.name, "Form_Load");
        EXPECT_EQ(s.runtime().phase(), forms::Phase::Loading);
        EXPECT_EQ(form().ball_top(), 0);
        EXPECT_EQ(form().ball_direction(), 0);
        for (const char* opt : {"optBlack", "optGreen", "optRed", "optBlue"}) {
            EXPECT_FALSE(s.control(opt).boolean(Prop::Value)) << opt;
        }
        for (const char* chk :
             {"chkTop", "chkTrike", "chkWagon", "chkDoll", "chkBear", "chkBall"}) {
            EXPECT_EQ(s.control(chk).integer(Prop::Value), 0) << chk;
        }
        for (const char* img :
             {"imgTrike", "imgTop", "imgBear", "imgDoll", "imgWagon", "imgBall"}) {
            EXPECT_FALSE(s.control(img).boolean(Prop::Visible)) << img;
        }
        EXPECT_FALSE(s.control("timBall").boolean(Prop::Enabled));
        EXPECT_EQ(s.control("cmdBall").string(Prop::Caption), "Start");
        EXPECT_EQ(s.control("lblPick").string(Prop::Caption), "0");
        EXPECT_EQ(s.control("hsbPick").integer(Prop::Value), 0);
        EXPECT_EQ(s.control("txtBox").string(Prop::Text), "");
        EXPECT_EQ(s.control("shpBall").single(Prop::Left), 120);
        EXPECT_EQ(s.control("shpBall").single(Prop::Top), 1560);
        EXPECT_FALSE(s.shown());
    });
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(checked);
}

TEST_F(SampleTest, TheLoadSelectsBlueTwiceAndPlacesTheBall) {
    auto& s = started();
    EXPECT_THAT(calls(), ElementsAre("Form_Load{", "write optBlue.Value True", "optBlue_Click{",
                                     "write frmSample.BackColor 0x00FF0000", "}",
                                     "write frmSample.BackColor 0x00FF0000", "read shpBall.Height",
                                     "read picBall.ScaleHeight", "write shpBall.Top 3780", "}"));
    EXPECT_EQ(s.runtime().phase(), forms::Phase::Running);
    EXPECT_TRUE(s.shown());
    EXPECT_EQ(s.window().root().colour(Prop::BackColor).rgb, 0x00FF0000u);
    EXPECT_TRUE(s.control("optBlue").boolean(Prop::Value));
    for (const char* opt : {"optBlack", "optGreen", "optRed"}) {
        EXPECT_FALSE(s.control(opt).boolean(Prop::Value)) << opt;
    }
    EXPECT_EQ(s.control("picBall").single(Prop::ScaleHeight), 4275);
    EXPECT_EQ(s.control("shpBall").single(Prop::Top), 3780);
    EXPECT_EQ(form().ball_top(), 3780);
    EXPECT_EQ(form().ball_direction(), -1);
    EXPECT_FALSE(s.control("timBall").boolean(Prop::Enabled));
    EXPECT_EQ(s.control("cmdBall").string(Prop::Caption), "Start");
    // With no input, nothing moves.
    s.advance(10'000);
    EXPECT_EQ(s.control("shpBall").single(Prop::Top), 3780);
    EXPECT_EQ(s.beeps(), 0);
}

TEST_F(SampleTest, TheDefaultInstanceIsTheOneWindowThroughout) {
    auto& s = started();
    EXPECT_EQ(&s.runtime().default_instance("frmSample"), s.window().form());
    s.click("optRed");
    s.click("optGreen");
    EXPECT_EQ(s.window().root().colour(Prop::BackColor).rgb, 0x0000FF00u);
    EXPECT_EQ(&s.runtime().default_instance("frmSample"), s.window().form());
}

TEST_F(SampleTest, TheBallTheLoadCannotPlaceEndsTheProgramUnshown) {
    // An inner height of 39940 twips puts the ball's place beyond the Integer range.
    edit("Left: 4920  Top: 120  Width: 735  Height: 4335",
         "Left: 4920  Top: 120  Width: 735  Height: 40000");
    auto& s = make();
    EXPECT_FALSE(s.start());
    EXPECT_EQ(s.runtime().exit_status(), 1);
    EXPECT_FALSE(s.shown());
    EXPECT_THAT(report(), HasSubstr("Run-time error in Form_Load: Overflow"));
    EXPECT_EQ(control("shpBall").single(Prop::Top), 1560);  // step 5 never ran
}

TEST_F(SampleTest, AFailedPlacementKeepsThePositionAlreadyStored) {
    auto& s = make();
    forms::TestHooks(s.runtime()).inject({"shpBall", Prop::Top, forms::Access::Write});
    EXPECT_FALSE(s.start());
    EXPECT_EQ(form().ball_top(), 3780);     // step 4 stays done
    EXPECT_EQ(form().ball_direction(), 0);  // step 6 never ran
}

TEST_F(SampleTest, AFailedCreationOfTheWindowEndsTheProgram) {
    auto& s = make();
    forms::TestHooks(s.runtime()).fail_creation("frmSample");
    EXPECT_FALSE(s.start());
    EXPECT_EQ(s.runtime().exit_status(), 1);
    EXPECT_THAT(report(), HasSubstr("Cannot create the form frmSample"));
    EXPECT_TRUE(calls().empty());
}

TEST_F(SampleTest, ClosingEndsTheProgramAtOnceWithoutAQuestion) {
    auto& s = started();
    s.click("cmdBall");
    s.advance(350);
    const int beeps = s.beeps();
    const auto top = control("shpBall").single(Prop::Top);
    const std::size_t before = trace_size();
    s.close();
    s.advance(60'000);
    EXPECT_EQ(s.runtime().exit_status(), 0);
    EXPECT_FALSE(s.runtime().final_report());
    EXPECT_EQ(s.beeps(), beeps);
    EXPECT_EQ(control("shpBall").single(Prop::Top), top);
    EXPECT_EQ(trace_size(), before);  // no handler ran on the close or after it
}

TEST_F(SampleTest, EventsWithoutHandlersRunNoCode) {
    auto& s = started();
    clear_trace();
    s.click("fraStuff");
    s.click("imgBall");
    s.click("lblPick");
    s.click("picBall");
    s.type("txtBox", "typed");
    s.fire("frmSample", forms::Event::Click);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(form().ball_top(), 3780);
    EXPECT_EQ(form().ball_direction(), -1);
}

}  // namespace
}  // namespace sample::testing
