// Start-up of Sample: the window as its definition makes it, the load sequence, and how a
// failure on the way ends the program before the window shows.
#include <gmock/gmock.h>

#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Kind;
using forms::Prop;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Layout {
    const char* name;
    Kind kind;
    const char* container;
    const char* caption;  // nullptr: none
    int left, top, width, height;
    int tab_index;  // -1: none
    const char* font;
};

// The window's controls as designed, in creation order.
const Layout layout[] = {
    {"fraColor", Kind::Frame, "frmSample", "Color", 2040, 2760, 2775, 1095, 0, "frame"},
    {"optBlack", Kind::OptionButton, "fraColor", "Black", 1440, 600, 1215, 375, 4, "control"},
    {"optGreen", Kind::OptionButton, "fraColor", "Green", 1440, 240, 1215, 375, 3, "control"},
    {"optRed", Kind::OptionButton, "fraColor", "Red", 240, 600, 1215, 375, 2, "control"},
    {"optBlue", Kind::OptionButton, "fraColor", "Blue", 240, 240, 1215, 375, 1, "control"},
    {"cmdBall", Kind::CommandButton, "frmSample", "Start", 4920, 4560, 735, 495, 18, "control"},
    {"timBall", Kind::Timer, "frmSample", nullptr, 0, 0, 0, 0, -1, nullptr},
    {"picBall", Kind::PictureBox, "frmSample", nullptr, 4920, 120, 735, 4335, 17, nullptr},
    {"shpBall", Kind::Shape, "picBall", nullptr, 120, 1560, 495, 495, -1, nullptr},
    {"fraPick", Kind::Frame, "frmSample", "Pick a Number", 120, 2760, 1815, 1095, 13, "frame"},
    {"hsbPick", Kind::HScrollBar, "fraPick", nullptr, 360, 720, 1095, 255, 15, nullptr},
    {"lblPick", Kind::Label, "fraPick", "0", 360, 360, 1095, 375, 14, "label"},
    {"fraStuff", Kind::Frame, "frmSample", "Toys", 120, 120, 1335, 2535, 7, "frame"},
    {"chkTop", Kind::CheckBox, "fraStuff", "Top", 120, 1320, 1095, 375, 16, "control"},
    {"chkTrike", Kind::CheckBox, "fraStuff", "Trike", 120, 2040, 1095, 375, 12, "control"},
    {"chkWagon", Kind::CheckBox, "fraStuff", "Wagon", 120, 1680, 1095, 375, 11, "control"},
    {"chkDoll", Kind::CheckBox, "fraStuff", "Doll", 120, 960, 1095, 375, 10, "control"},
    {"chkBear", Kind::CheckBox, "fraStuff", "Bear", 120, 600, 1095, 375, 9, "control"},
    {"chkBall", Kind::CheckBox, "fraStuff", "Ball", 120, 240, 1095, 375, 8, "control"},
    {"txtBox", Kind::TextBox, "frmSample", nullptr, 120, 3960, 2775, 1095, 6, "control"},
    {"cmdBeep", Kind::CommandButton, "frmSample", "Beep!", 3480, 4080, 975, 495, 5, "beep"},
    {"imgTrike", Kind::Image, "frmSample", nullptr, 3720, 1560, 975, 1095, -1, nullptr},
    {"imgTop", Kind::Image, "frmSample", nullptr, 2640, 1560, 975, 1095, -1, nullptr},
    {"imgBear", Kind::Image, "frmSample", nullptr, 2640, 240, 975, 1095, -1, nullptr},
    {"imgDoll", Kind::Image, "frmSample", nullptr, 1560, 1560, 975, 1095, -1, nullptr},
    {"imgWagon", Kind::Image, "frmSample", nullptr, 3720, 240, 975, 1095, -1, nullptr},
    {"imgBall", Kind::Image, "frmSample", nullptr, 1560, 240, 975, 1095, -1, nullptr},
};

forms::Font font_named(const std::string& which) {
    if (which == "frame") return {"MS Sans Serif", 97500, 700, false, false, false, 161};
    if (which == "control") return {"MS Sans Serif", 97500, 400, false, false, false, 161};
    if (which == "label") return {"MS Sans Serif", 120000, 400, false, false, false, 161};
    return {"Arial", 120000, 700, false, false, false, 0};
}

TEST_F(SampleTest, TheWindowHasItsControlsAtTheirDesignedPlaces) {
    auto& s = make();
    // Look at the controls as the definition made them, before the load changes any.
    bool seen = false;
    std::vector<std::string> problems;
    session().runtime().set_trace([&](const forms::TraceEntry& e) {
        if (seen || e.what != forms::TraceEntry::What::HandlerStarted) return;
        seen = true;
        const auto& controls = s.window().controls();
        EXPECT_EQ(controls.size(), 28u);  // the window and its 27 controls
        for (std::size_t i = 0; i < std::size(layout) && i + 1 < controls.size(); ++i) {
            const Layout& want = layout[i];
            const forms::Control& c = *controls[i + 1];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(c.name(), want.name);
            EXPECT_EQ(c.index(), static_cast<int>(i + 1));
            EXPECT_EQ(c.kind(), want.kind);
            ASSERT_NE(c.container(), nullptr);
            EXPECT_EQ(c.container()->name(), want.container);
            if (want.caption) {
                EXPECT_EQ(c.string(Prop::Caption), want.caption);
            }
            if (want.kind == Kind::Timer) continue;
            EXPECT_EQ(c.single(Prop::Left), want.left);
            EXPECT_EQ(c.single(Prop::Top), want.top);
            EXPECT_EQ(c.single(Prop::Width), want.width);
            EXPECT_EQ(c.single(Prop::Height), want.height);
            if (want.tab_index >= 0) {
                EXPECT_EQ(c.integer(Prop::TabIndex), want.tab_index);
            }
            if (want.font) {
                EXPECT_EQ(c.font(), font_named(want.font));
            }
        }
    });
    ASSERT_TRUE(s.start());
    EXPECT_TRUE(seen);
    const forms::Control& window = s.window().root();
    EXPECT_EQ(window.name(), "frmSample");
    EXPECT_EQ(window.string(Prop::Caption), "Lumora - Sample");
    EXPECT_EQ(window.single(Prop::ClientWidth), 5790);
    EXPECT_EQ(window.single(Prop::ClientHeight), 5100);
    EXPECT_EQ(window.single(Prop::ClientLeft), 3150);
    EXPECT_EQ(window.single(Prop::ClientTop), 2745);
}

TEST_F(SampleTest, FurtherSettingsOfTheDefinition) {
    auto& s = started();
    EXPECT_FALSE(s.control("timBall").boolean(Prop::Enabled));
    EXPECT_EQ(s.control("timBall").value(Prop::Interval), forms::Value{forms::Long{100}});
    EXPECT_EQ(s.control("picBall").colour(Prop::BackColor).rgb, 0x0000FFFFu);
    EXPECT_EQ(s.control("picBall").integer(Prop::BorderStyle), 1);
    EXPECT_EQ(s.control("shpBall").integer(Prop::Shape), 3);
    EXPECT_EQ(s.control("shpBall").colour(Prop::BackColor).rgb, 0x000000FFu);
    EXPECT_EQ(s.control("shpBall").integer(Prop::BackStyle), 1);
    EXPECT_EQ(s.control("shpBall").colour(Prop::FillColor).rgb, 0x00FF0000u);
    EXPECT_EQ(s.control("shpBall").integer(Prop::FillStyle), 7);
    EXPECT_EQ(s.control("hsbPick").integer(Prop::Min), 0);
    EXPECT_EQ(s.control("hsbPick").integer(Prop::Max), 100);
    EXPECT_EQ(s.control("hsbPick").integer(Prop::SmallChange), 1);
    EXPECT_EQ(s.control("hsbPick").integer(Prop::LargeChange), 10);
    EXPECT_EQ(s.control("lblPick").colour(Prop::BackColor).rgb, 0x00FFFFFFu);
    EXPECT_EQ(s.control("lblPick").integer(Prop::BorderStyle), 1);
    EXPECT_EQ(s.control("lblPick").integer(Prop::Alignment), 2);
    EXPECT_TRUE(s.control("txtBox").boolean(Prop::MultiLine));
    EXPECT_EQ(s.control("txtBox").integer(Prop::ScrollBars), 2);
    const struct {
        const char* image;
        const char* picture;
    } images[] = {{"imgTrike", "trike"}, {"imgTop", "top"},     {"imgBear", "bear"},
                  {"imgDoll", "doll"},   {"imgWagon", "wagon"}, {"imgBall", "ball"}};
    for (const auto& i : images) {
        EXPECT_TRUE(s.control(i.image).boolean(Prop::Stretch)) << i.image;
        // Hidden, but holding its picture, which the program carries.
        EXPECT_EQ(std::get<forms::Picture>(s.control(i.image).value(Prop::Picture)).asset,
                  i.picture);
        EXPECT_GT(s.runtime().picture(i.picture).size(), 22u) << i.picture;
    }
    // Only the window, the picture box, the ball and the label carry colours of their own.
    for (const auto& c : s.window().controls()) {
        if (!c->has(Prop::BackColor) || c->kind() == Kind::Form || c->kind() == Kind::Shape ||
            c->name() == "picBall" || c->name() == "lblPick") {
            continue;
        }
        // Text boxes default to the white of an input field, the rest to the control grey.
        const std::uint32_t expected = c->kind() == Kind::TextBox ? 0x00FFFFFF : 0x00C0C0C0;
        EXPECT_EQ(c->colour(Prop::BackColor).rgb, expected)
            << c->name() << " should keep the default colour of its kind";
    }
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
                                   "hsbPick", "chkTop", "cmdBall"));
}

TEST_F(SampleTest, BeforeTheLoadEverythingHasItsDesignValue) {
    auto& s = make();
    bool checked = false;
    session().runtime().set_trace([&](const forms::TraceEntry& e) {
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
    s.runtime().inject({"shpBall", Prop::Top, forms::Access::Write});
    EXPECT_FALSE(s.start());
    EXPECT_EQ(form().ball_top(), 3780);     // step 4 stays done
    EXPECT_EQ(form().ball_direction(), 0);  // step 6 never ran
}

TEST_F(SampleTest, AFailedCreationOfTheWindowEndsTheProgram) {
    auto& s = make();
    s.runtime().fail_creation("frmSample");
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
