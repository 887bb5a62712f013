// The bouncing ball: the load's placement, Start and Stop, and each tick's arithmetic.
#include <gmock/gmock.h>

#include "sample_fixture.h"

namespace sample::testing {
namespace {

using forms::Prop;
using ::testing::ElementsAre;

class BallTest : public SampleTest {
  protected:
    forms::headless::Session& running() {
        auto& s = started();
        s.click("cmdBall");
        return s;
    }
    void tick() { session().advance(100); }
    double top() { return control("shpBall").single(Prop::Top); }
    void set_inner_height(float twips) { control("picBall").store(Prop::ScaleHeight, twips); }
    void set_ball_height(float twips) { control("shpBall").store(Prop::Height, twips); }
};

TEST_F(BallTest, FollowsTheWorkedExample) {
    const struct {
        int tick;
        int top;
        int direction;
        int beeps;  // so far
    } expected[] = {
        {1, 3694, -1, 0},   {2, 3608, -1, 0},  {3, 3522, -1, 0}, {43, 82, -1, 0},
        {44, 0, 1, 1},      {45, 86, 1, 1},    {46, 172, 1, 1},  {87, 3698, 1, 1},
        {88, 3780, -1, 2},  {89, 3694, -1, 2}, {132, 0, 1, 3},   {176, 3780, -1, 4},
        {177, 3694, -1, 4},
    };
    auto& s = running();
    int done = 0;
    for (const auto& e : expected) {
        for (; done < e.tick; ++done) {
            tick();
            // Between the edges every tick moves 86 twips, 3780 - 86n going up.
            const int n = done + 1;
            if (n < 44) {
                EXPECT_EQ(top(), 3780 - 86 * n) << "tick " << n;
            }
            if (n > 44 && n < 88) {
                EXPECT_EQ(top(), 86 * (n - 44)) << "tick " << n;
            }
        }
        EXPECT_EQ(top(), e.top) << "tick " << e.tick;
        EXPECT_EQ(form().ball_top(), e.top) << "tick " << e.tick;
        EXPECT_EQ(form().ball_direction(), e.direction) << "tick " << e.tick;
        EXPECT_EQ(s.beeps(), e.beeps) << "tick " << e.tick;
    }
}

TEST_F(BallTest, ABounceReadsAfreshAndBeepsBeforeStoring) {
    running();
    session().advance(87 * 100);
    clear_trace();
    tick();  // tick 88: the bottom
    EXPECT_THAT(calls(), ElementsAre("timBall_Timer{", "read picBall.ScaleHeight",
                                     "read picBall.ScaleHeight", "read shpBall.Height", "beep",
                                     "read shpBall.Height", "read picBall.ScaleHeight",
                                     "write shpBall.Top 3780", "}"));
    clear_trace();
    tick();  // an ordinary tick
    EXPECT_THAT(calls(), ElementsAre("timBall_Timer{", "read picBall.ScaleHeight",
                                     "read picBall.ScaleHeight", "read shpBall.Height",
                                     "write shpBall.Top 3694", "}"));
    session().advance(42 * 100);
    clear_trace();
    tick();  // tick 132: the top, without the bottom test
    EXPECT_THAT(calls(), ElementsAre("timBall_Timer{", "read picBall.ScaleHeight", "beep",
                                     "write shpBall.Top 0", "}"));
}

TEST_F(BallTest, AnExactLandingTurnsOnlyOnTheNextTick) {
    // Inner height 4300 and ball height 430: a step of exactly 86, the bottom at 3870.
    edit("Left: 4920  Top: 120  Width: 735  Height: 4335",
         "Left: 4920  Top: 120  Width: 735  Height: 4360");
    edit("Left: 120  Top: 1560  Width: 495  Height: 495",
         "Left: 120  Top: 1560  Width: 430  Height: 430");
    auto& s = running();
    EXPECT_EQ(control("picBall").single(Prop::ScaleHeight), 4300);
    EXPECT_EQ(top(), 3870);
    s.advance(45 * 100);
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(s.beeps(), 0);
    tick();  // 46
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(s.beeps(), 1);
    EXPECT_EQ(form().ball_direction(), 1);
    s.advance(45 * 100);  // 91
    EXPECT_EQ(top(), 3870);
    EXPECT_EQ(s.beeps(), 1);
    tick();  // 92
    EXPECT_EQ(top(), 3870);
    EXPECT_EQ(s.beeps(), 2);
    EXPECT_EQ(form().ball_direction(), -1);
}

TEST_F(BallTest, EdgeTestsLookAtTheConvertedValue) {
    const struct {
        const char* what;
        int ticks_before;  // from the start of the run, to reach a known place
        float inner_height;
        float ball_height;
        int top;
        int direction;
        int beeps;
    } cases[] = {
        // From 3612 going down: v = 3612 + S/50 against the bottom S - H = 3780.
        {"bottom 3780.5 stays", 86, 8425, 4645, 3780, 1, 1},
        {"bottom 3781.5 turns", 86, 8475, 4695, 3780, -1, 2},
        // From 3522 going up: v = 3522 - S/50.
        {"top -0.5 stays", 3, 176125, 495, 0, -1, 0},
        {"top -0.6 turns", 3, 176130, 495, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& s = running();
        s.advance(c.ticks_before * 100);
        set_inner_height(c.inner_height);
        set_ball_height(c.ball_height);
        tick();
        EXPECT_EQ(top(), c.top);
        EXPECT_EQ(form().ball_direction(), c.direction);
        EXPECT_EQ(s.beeps(), c.beeps);
    }
}

TEST_F(BallTest, ABoxLowerThanTheBallTurnsOnEveryTick) {
    const struct {
        const char* box_height;  // outer, so the inner height is 60 twips less
        int low;
    } cases[] = {{"360", -195}, {"60", -495}};  // inner heights 300 and 0
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box_height);
        edit("Width: 735  Height: 4335", std::string("Width: 735  Height: ") + c.box_height);
        auto& s = running();
        EXPECT_EQ(top(), c.low);
        std::vector<int> tops;
        for (int i = 0; i < 4; ++i) {
            tick();
            tops.push_back(static_cast<int>(top()));
        }
        EXPECT_THAT(tops, ElementsAre(0, c.low, 0, c.low));
        EXPECT_EQ(s.beeps(), 4);
        edit(std::string("Width: 735  Height: ") + c.box_height, "Width: 735  Height: 4335");
    }
}

TEST_F(BallTest, StopAndStartKeepPlaceAndDirection) {
    auto& s = running();
    s.advance(30 * 100);
    EXPECT_EQ(top(), 1200);
    s.click("cmdBall");
    s.advance(5000);
    EXPECT_EQ(top(), 1200);
    EXPECT_EQ(form().ball_direction(), -1);
    s.click("cmdBall");
    tick();
    EXPECT_EQ(top(), 1114);
}

TEST_F(BallTest, TheButtonSwitchesTheTimerFirstAndItsCaptionSecond) {
    auto& s = started();
    std::vector<std::string> captions;
    for (int i = 0; i < 4; ++i) {
        clear_trace();
        s.click("cmdBall");
        captions.push_back(control("cmdBall").string(Prop::Caption));
        const bool on = i % 2 == 0;
        EXPECT_THAT(
            calls(),
            ElementsAre("cmdBall_Click{", "read timBall.Enabled",
                        std::string("write timBall.Enabled ") + (on ? "True" : "False"),
                        std::string("write cmdBall.Caption \"") + (on ? "Stop" : "Start") + "\"",
                        "}"));
    }
    EXPECT_THAT(captions, ElementsAre("Stop", "Start", "Stop", "Start"));
    EXPECT_EQ(form().ball_top(), 3780);  // the button never moves the ball
}

TEST_F(BallTest, ANewInnerHeightTakesEffectOnTheNextTick) {
    auto& s = running();
    s.advance(10 * 100);     // 2920, going up
    set_inner_height(2000);  // step 40, bottom 1505
    tick();
    EXPECT_EQ(top(), 1505);  // 2880 lies below the new bottom: set onto it and turned
    EXPECT_EQ(form().ball_direction(), -1);
    EXPECT_EQ(s.beeps(), 1);
    tick();
    EXPECT_EQ(top(), 1465);
}

TEST_F(BallTest, AMillionTicksKeepTheBallInsideItsBox) {
    auto& s = running();
    forms::TestHooks(s.runtime())
        .set_trace({});  // a million ticks' worth of trace is not needed here
    int wrong = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        tick();
        const int t = form().ball_top();
        const int d = form().ball_direction();
        if (t < 0 || t > 3780 || (d != 1 && d != -1) || top() != t) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // A beep every 44 ticks.
    EXPECT_EQ(s.beeps(), 1'000'000 / 44);
}

}  // namespace
}  // namespace sample::testing
