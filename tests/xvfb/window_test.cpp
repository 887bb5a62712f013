// Sample's real window on a private X display: driven with the mouse and keyboard as a user
// would, and checked on screenshots and on the X server's own records (title, size, bells).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "designed_layout.h"
#include "forms/headless/headless.h"
#include "project.h"
#include "x_server.h"

namespace {

using namespace xvfb;

// A place on the window's client area, in pixels.
struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

// The window as Sample's definition and runtime make it, on the headless runtime at the test
// display's 96 DPI (15 twips a pixel): what the real window must show.
class Design {
  public:
    static Design& get() {
        static Design design;
        return design;
    }

    // A control's outer rectangle on the window's client area, and a picture box's drawing area
    // inside its border.
    Box box(std::string_view name) const { return from(layout_.box(name)); }
    Box drawing_area(std::string_view name) const { return from(layout_.inner(name)); }
    Rgb colour(std::string_view name, forms::Prop prop) {
        forms::Control& root = session_.window().root();
        const forms::Colour c = (name == root.name() ? root : session_.control(name)).colour(prop);
        return {c.red(), c.green(), c.blue()};
    }
    // A control's font size in pixels.
    int font_pixels(std::string_view name) {
        return static_cast<int>(std::lround(session_.control(name).font().points() * 96 / 72));
    }
    int integer(std::string_view name, forms::Prop prop) {
        return session_.control(name).integer(prop);
    }
    int client_pixels(forms::Prop prop) { return pixels(session_.window().root().single(prop)); }
    // The ball's top edge in its box's drawing area after n ticks up from its resting place.
    int ball_top_after(int ticks) const { return ball_tops_.at(static_cast<std::size_t>(ticks)); }
    int ticks_up() const { return static_cast<int>(ball_tops_.size()) - 1; }

  private:
    Design() : session_(sample::project()) {
        if (!session_.start()) throw std::runtime_error("Sample does not start headless");
        // A second run, ticked up to the top edge, for the ball's places.
        forms::headless::Session run(sample::project());
        if (!run.start()) throw std::runtime_error("Sample does not start headless");
        forms::Control& ball = run.control("shpBall");
        ball_tops_.push_back(pixels(ball.single(forms::Prop::Top)));
        run.click("cmdBall");
        for (;;) {
            run.advance(100);
            const int top = pixels(ball.single(forms::Prop::Top));
            if (top >= ball_tops_.back()) break;  // it turned at the top
            ball_tops_.push_back(top);
        }
    }

    static int pixels(double twips) { return static_cast<int>(std::lround(twips / 15)); }
    static Box from(const sample::testing::PixelBox& b) { return {b.x, b.y, b.w, b.h}; }

    sample::testing::DesignedLayout layout_;
    forms::headless::Session session_;
    std::vector<int> ball_tops_;
};

Box box(std::string_view name) { return Design::get().box(name); }

// The places and colours the tests look at, taken from the design when a test starts.
struct Places {
    const Box kFraColor = box("fraColor");
    const Box kOptBlack = box("optBlack");
    const Box kOptGreen = box("optGreen");
    const Box kOptRed = box("optRed");
    const Box kOptBlue = box("optBlue");
    const Box kCmdBall = box("cmdBall");
    const Box kPicBall = box("picBall");
    // The drawing area inside the picture box's border; the ball is placed in it.
    const Box kPicArea = Design::get().drawing_area("picBall");
    const Box kShpBall = box("shpBall");
    const int kBallColumn = kShpBall.cx();  // the ball's middle
    const Box kFraPick = box("fraPick");
    const Box kHsbPick = box("hsbPick");
    const Box kLblPick = box("lblPick");
    const Box kFraStuff = box("fraStuff");
    const Box kChkBall = box("chkBall");
    const Box kChkBear = box("chkBear");
    const Box kChkTop = box("chkTop");
    const Box kTxtBox = box("txtBox");
    const Box kCmdBeep = box("cmdBeep");
    const Box kImgBall = box("imgBall");

    // Inside each frame, clear of its border and its controls.
    const struct {
        int x, y;
    } kFrameInsides[3] = {{kFraColor.x + 5, kFraColor.y + 60},
                          {kFraPick.x + 5, kFraPick.y + 60},
                          {kFraStuff.x + 4, kFraStuff.y + 150}};

    const Rgb kBlue = Design::get().colour("frmSample", forms::Prop::BackColor);  // after the load
    const Rgb kYellow = Design::get().colour("picBall", forms::Prop::BackColor);
    const Rgb kWhite = Design::get().colour("lblPick", forms::Prop::BackColor);

    // The scroll bar's arrows are squares as wide as the bar is high, the thumb too.
    const int kArrow = kHsbPick.h;
    const int kTravel = kHsbPick.w - 3 * kArrow;  // the thumb's way along the track
    const int kMax = Design::get().integer("hsbPick", forms::Prop::Max);
    int thumb_middle(int value) const {
        return kHsbPick.x + kArrow + static_cast<int>(std::lround(value * kTravel / double(kMax))) +
               kArrow / 2;
    }
};

// Points of the window's own surface that no control covers; (200, 60) lies in the hidden
// picture imgBear.
constexpr struct {
    int x, y;
} kFreeSurface[] = {{2, 2}, {100, 100}, {200, 60}, {323, 150}, {380, 335}};
constexpr Rgb kControlGrey{192, 192, 192};  // the toolkit's own

int ball_pixels_after(int ticks) { return Design::get().ball_top_after(ticks); }

class SampleWindow : public ::testing::Test, protected Places {
  protected:
    virtual std::vector<std::string> command() const { return {SAMPLE_EXECUTABLE}; }
    virtual int dpi() const { return 96; }
    virtual int depth() const { return 24; }

    void SetUp() override {
        server_ = std::make_unique<XServer>(true, dpi(), depth());
        app_ = Child::spawn(command(), server_->display_name(), Output::Capture);
        const auto window = server_->wait_for_window("Lumora - Sample");
        ASSERT_TRUE(window) << "no window on " << server_->display_name() << " ("
                            << server_->describe_windows() << "); the program "
                            << (app_.running() ? "runs" : "ended")
                            << " and said: " << app_.stderr_text();
        window_ = *window;
        origin_ = server_->geometry(window_);
        ASSERT_TRUE(eventually([&] { return pixel(2, 2) == kBlue; }))
            << "the window was not painted blue";
        // Keys sent before the window manager hands the window the focus would be lost.
        ASSERT_TRUE(eventually([&] { return server_->keyboard_goes_to(window_); }))
            << "the window did not get the keyboard";
    }

    void TearDown() override {
        if (HasFailure() && server_) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            server_->screenshot().save_png(std::string(test->name()) + ".png");
        }
        app_.stop();
        server_.reset();
    }

    // Client coordinates, on a fresh screenshot.
    Rgb pixel(int x, int y) { return server_->screenshot().at(origin_.x + x, origin_.y + y); }
    std::vector<std::uint32_t> region(const Box& b) {
        return server_->screenshot().region(origin_.x + b.x, origin_.y + b.y, b.w, b.h);
    }
    void click(int x, int y) { server_->click(origin_.x + x, origin_.y + y); }
    void click(const Box& b) { click(b.cx(), b.cy()); }

    bool surface_is(const Rgb& colour) {
        const Screenshot shot = server_->screenshot();
        for (const auto& p : kFreeSurface) {
            if (shot.at(origin_.x + p.x, origin_.y + p.y) != colour) return false;
        }
        return true;
    }

    // The ball's top edge in the picture box's drawing area: its first row that is not the
    // box's yellow, down its middle column.
    int ball_top() {
        const Screenshot shot = server_->screenshot();
        for (int y = 0; y < kPicArea.h; ++y) {
            if (shot.at(origin_.x + kBallColumn, origin_.y + kPicArea.y + y) != kYellow) return y;
        }
        return -1;
    }

    // How many ticks put the ball where it is, on its first way up.
    std::optional<int> ticks_to(int top) {
        for (int n = 0; n <= Design::get().ticks_up(); ++n) {
            if (ball_pixels_after(n) == top) return n;
        }
        return std::nullopt;
    }

    // The light of an option button or the square of a check box: FLTK draws it two pixels in
    // from the left, centred in the height, as large as the caption's font.
    static Box light(const Box& b) {
        const int size = Design::get().font_pixels("chkBall");
        return {b.x + 2, b.y + (b.h - size) / 2, size, size};
    }
    bool selected(const Box& option) {
        const Rgb c = pixel(light(option).cx(), light(option).cy());
        return c.r + c.g + c.b < 300;
    }
    // A caption's pixels, clear of the button's border and focus rectangle.
    std::vector<std::uint32_t> caption(const Box& b) {
        return region({b.x + 6, b.y + 6, b.w - 12, b.h - 12});
    }
    std::vector<std::uint32_t> label_text() {
        return region({kLblPick.x + 1, kLblPick.y + 1, kLblPick.w - 2, kLblPick.h - 2});
    }

    // Some seconds of the program's own time, counted by the scroll bar's held arrow (its first
    // repeat after half a second, then one each 50 ms) on its way from 0 to the end, where it
    // stays however late the test looks, rather than by the test's clock, which runs ahead of
    // the program's on a loaded machine. From the bar at 0, where it is left, with the focus.
    void let_the_program_run_a_while() {
        const int bar_y = kHsbPick.cy();
        const auto before = label_text();
        click(thumb_middle(0) + kArrow, bar_y);  // a page step, and the focus
        ASSERT_TRUE(eventually([&] { return label_text() != before; }));
        const auto ten = label_text();
        server_->key("End");
        ASSERT_TRUE(eventually([&] { return label_text() != ten; }));
        const auto hundred = label_text();
        server_->key("Home");
        ASSERT_TRUE(eventually([&] { return label_text() != hundred; }));
        const auto zero = label_text();
        server_->press(origin_.x + kHsbPick.x + kHsbPick.w - kArrow / 2 - 1, origin_.y + bar_y);
        const bool stepped = eventually([&] { return label_text() == hundred; }, 60000ms);
        server_->release();
        ASSERT_TRUE(stepped) << "the held arrow did not reach the end";
        server_->key("Home");
        ASSERT_TRUE(eventually([&] { return label_text() == zero; }));
    }

    std::unique_ptr<XServer> server_;
    Child app_;
    ::Window window_ = 0;
    XServer::Geometry origin_{};
};

TEST_F(SampleWindow, OpensTitledWithItsDesignedClientAreaInItsLoadedState) {
    EXPECT_EQ(server_->window_name(window_), "Lumora - Sample");
    EXPECT_EQ(server_->window_class(window_), "Sample");
    EXPECT_EQ(origin_.width, Design::get().client_pixels(forms::Prop::ClientWidth));
    EXPECT_EQ(origin_.height, Design::get().client_pixels(forms::Prop::ClientHeight));

    EXPECT_TRUE(surface_is(kBlue));
    for (const auto& p : kFrameInsides) {
        EXPECT_EQ(pixel(p.x, p.y), kControlGrey) << "frame at " << p.x << "," << p.y;
    }
    EXPECT_EQ(pixel(kPicArea.x + 3, kPicArea.y + 3), kYellow);
    EXPECT_EQ(pixel(kPicArea.x + kPicArea.w - 4, kPicArea.y + 150), kYellow);
    EXPECT_EQ(pixel(kLblPick.x + 3, kLblPick.y + 3), kWhite);

    EXPECT_TRUE(selected(kOptBlue));
    EXPECT_FALSE(selected(kOptBlack));
    EXPECT_FALSE(selected(kOptGreen));
    EXPECT_FALSE(selected(kOptRed));

    // The ball rests on the drawing area's bottom edge.
    EXPECT_EQ(ball_top(), ball_pixels_after(0));
    EXPECT_EQ(ball_top() + kShpBall.h, kPicArea.h);
    EXPECT_NE(pixel(kBallColumn, kPicArea.y + kPicArea.h - 1), kYellow);
    EXPECT_EQ(pixel(kBallColumn - 12, kPicArea.y + 250), kYellow);
    // Red, under a blue cross-hatch whose lines, eight pixels apart both ways, touch about a
    // third of its pixels.
    const Screenshot shot = server_->screenshot();
    int red = 0, hatch = 0, all = 0;
    const int rest = kPicArea.y + ball_pixels_after(0);
    for (int y = rest + 8; y < rest + 25; ++y) {
        for (int x = kBallColumn - 8; x < kBallColumn + 8; ++x, ++all) {
            const Rgb c = shot.at(origin_.x + x, origin_.y + y);
            red += c.r > 150 && c.g < 80 && c.b < 100;
            hatch += c.b > 80 && c.g < 80;
        }
    }
    EXPECT_GT(red, all / 3);
    EXPECT_GT(hatch, all / 6);
}

TEST_F(SampleWindow, CarriesTheProgramIconForTheWindowManager) {
    const auto icons = server_->window_icons(window_);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].width, 32);
    EXPECT_EQ(icons[0].height, 32);
    EXPECT_EQ(icons[1].width, 16);
    EXPECT_EQ(icons[1].height, 16);
    for (const auto& icon : icons) {
        // A little window on a transparent ground: clear corners, aqua and white inside.
        int clear = 0, aqua = 0, white = 0;
        for (const std::uint32_t p : icon.argb) {
            clear += (p >> 24) == 0;
            aqua += p == 0xFF00FFFF;
            white += p == 0xFFFFFFFF;
        }
        EXPECT_EQ(icon.argb.front() >> 24, 0u) << icon.width;
        EXPECT_GT(clear, 0) << icon.width;
        EXPECT_GT(aqua, 0) << icon.width;
        EXPECT_GT(white, icon.width * icon.height / 16) << icon.width;
    }
}

TEST_F(SampleWindow, EachColourOptionPaintsOnlyTheFreeSurface) {
    struct Case {
        const char* option;
        Box box;
        Rgb colour;
    };
    const Case cases[] = {
        {"Red", kOptRed, {255, 0, 0}},
        {"Green", kOptGreen, {0, 255, 0}},
        {"Black", kOptBlack, {0, 0, 0}},
        {"Blue", kOptBlue, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        click(c.box);
        EXPECT_TRUE(eventually([&] { return surface_is(c.colour); }))
            << "surface is " << to_string(pixel(2, 2)) << ", not " << to_string(c.colour);
        EXPECT_TRUE(selected(c.box));
        for (const auto& p : kFrameInsides) EXPECT_EQ(pixel(p.x, p.y), kControlGrey);
        EXPECT_EQ(pixel(kPicArea.x + 3, kPicArea.y + 3), kYellow);
        EXPECT_EQ(pixel(kLblPick.x + 3, kLblPick.y + 3), kWhite);
    }
    EXPECT_FALSE(selected(kOptRed));
    EXPECT_FALSE(selected(kOptBlack));
}

TEST_F(SampleWindow, StartMovesTheBallUpATickAtATimeUntilStopAndStartGoesOn) {
    const auto start_caption = caption(kCmdBall);
    ASSERT_EQ(ball_top(), ball_pixels_after(0));

    click(kCmdBall);
    EXPECT_TRUE(eventually([&] { return caption(kCmdBall) != start_caption; }))
        << "the caption did not change";
    // Wherever it is seen on its way up, the ball is a whole number of steps from its start,
    // and never lower than it was seen before. (How often it steps is the headless suite's, on
    // its virtual clock: a loaded machine runs this one's late.)
    int seen = 0;
    std::vector<int> off_step;
    const bool moved = eventually([&] {
        const int top = ball_top();
        const auto ticks = ticks_to(top);
        if (!ticks) {
            off_step.push_back(top);
            return false;
        }
        EXPECT_GE(*ticks, seen) << "the ball went back down";
        seen = *ticks;
        return seen >= 5;
    });
    EXPECT_TRUE(moved) << "the ball got " << seen << " steps up";
    EXPECT_TRUE(off_step.empty()) << "the ball was seen between steps, at " << off_step.front();
    click(kCmdBall);
    // "Start" shows once the click is handled; the ball's last step was painted with it or
    // before.
    EXPECT_TRUE(eventually([&] { return caption(kCmdBall) == start_caption; }))
        << "the caption did not return to Start";
    const int held = ball_top();
    const auto ticks = ticks_to(held);
    ASSERT_TRUE(ticks) << "the ball at " << held << " is not a whole number of 86-twip steps up";

    let_the_program_run_a_while();
    EXPECT_EQ(ball_top(), held) << "the ball moved while stopped";

    click(kCmdBall);
    EXPECT_TRUE(eventually([&] { return ball_top() < held; })) << "Start did not go on upwards";
    click(kCmdBall);
    EXPECT_TRUE(eventually([&] { return caption(kCmdBall) == start_caption; }));
    const auto later = ticks_to(ball_top());
    ASSERT_TRUE(later);
    EXPECT_GT(*later, *ticks);
}

// Each tick repaints only the ball's old and new places: the ball keeps its pixels exactly,
// anti-aliased edge and hatch included, and leaves no trace of itself on the yellow.
TEST_F(SampleWindow, TheMovingBallKeepsItsLookAndLeavesNoTrace) {
    const int kBallLeft = kShpBall.x;
    const int kBallSide = kShpBall.w;
    const int rest = ball_top();
    ASSERT_EQ(rest, ball_pixels_after(0));
    const auto at_rest = region({kBallLeft, kPicArea.y + rest, kBallSide, kBallSide});
    const auto start_caption = caption(kCmdBall);

    click(kCmdBall);
    EXPECT_TRUE(eventually([&] { return ball_top() <= ball_pixels_after(3); }))
        << "the ball did not move";
    click(kCmdBall);
    ASSERT_TRUE(eventually([&] { return caption(kCmdBall) == start_caption; }));

    const int top = ball_top();
    ASSERT_LT(top, rest);
    const Screenshot shot = server_->screenshot();
    const auto moved =
        shot.region(origin_.x + kBallLeft, origin_.y + kPicArea.y + top, kBallSide, kBallSide);
    EXPECT_EQ(moved, at_rest) << "the ball looks different at " << top;
    for (const int dy : {0, kBallSide - 1}) {
        for (const int dx : {0, kBallSide - 1}) {
            EXPECT_EQ(shot.at(origin_.x + kBallLeft + dx, origin_.y + kPicArea.y + top + dy),
                      kYellow)
                << "the yellow does not show at the ball's corner " << dx << ", " << dy;
        }
    }
    int stray = 0;
    for (int y = 0; y < kPicArea.h; ++y) {
        for (int x = 0; x < kPicArea.w; ++x) {
            const bool in_ball = x >= kBallLeft - kPicArea.x &&
                                 x < kBallLeft - kPicArea.x + kBallSide && y >= top &&
                                 y < top + kBallSide;
            if (!in_ball &&
                shot.at(origin_.x + kPicArea.x + x, origin_.y + kPicArea.y + y) != kYellow) {
                ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0) << "pixels off the yellow outside the ball at " << top;
}

// Captions and texts take their fonts' sizes in points at the display's 96 DPI: a check box's
// square is as large as its caption's font, and the label's digit stands about three quarters of
// its font's size high.
TEST_F(SampleWindow, CaptionsAreShownAtTheirFontsSizes) {
    const Screenshot shot = server_->screenshot();
    const auto at = [&](int x, int y) { return shot.at(origin_.x + x, origin_.y + y); };
    // Along the square's middle row: its border and inside, then the grey before the caption.
    const int row = kChkBear.cy();
    int square = 0;
    while (at(kChkBear.x + 2 + square, row) != kControlGrey && square < kChkBear.w) ++square;
    EXPECT_EQ(square, Design::get().font_pixels("chkBear"));

    // The rows of the label's "0" that hold dark ink.
    int first = -1, last = -1;
    for (int y = kLblPick.y + 1; y < kLblPick.y + kLblPick.h - 1; ++y) {
        for (int x = kLblPick.x + 1; x < kLblPick.x + kLblPick.w - 1; ++x) {
            const Rgb c = at(x, y);
            if (c.r + c.g + c.b < 3 * 128) {
                if (first < 0) first = y;
                last = y;
            }
        }
    }
    const double height = last - first + 1;
    const int font = Design::get().font_pixels("lblPick");
    EXPECT_GE(height, 0.65 * font) << "the digit is " << height << " pixels high";
    EXPECT_LE(height, 0.85 * font) << "the digit is " << height << " pixels high";
}

TEST_F(SampleWindow, ToyCheckBoxShowsItsCheckAndClearsAgain) {
    const auto clear = region(light(kChkBall));
    const auto bear = region(light(kChkBear));
    click(kChkBall);
    EXPECT_TRUE(eventually([&] { return region(light(kChkBall)) != clear; }))
        << "no check appeared";
    EXPECT_EQ(region(light(kChkBear)), bear) << "another box changed";
    // A checked box's tick is in the toolkit's selection colour, navy: not a grey.
    const Box inside{light(kChkBall).x + 3, light(kChkBall).y + 3, light(kChkBall).w - 6,
                     light(kChkBall).h - 6};
    int tick = 0;
    for (const std::uint32_t p : region(inside)) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        tick += b > 96 && r < 48 && g < 48;
    }
    EXPECT_GT(tick, inside.w * inside.h / 4) << "no navy tick";
    click(kChkBall);
    EXPECT_TRUE(eventually([&] { return region(light(kChkBall)) == clear; })) << "the check stayed";
}

TEST_F(SampleWindow, EachToyShowsItsPictureStretchedToItsBoxAndHidesAgain) {
    for (const char* name : {"Ball", "Bear", "Doll", "Top", "Wagon", "Trike"}) {
        SCOPED_TRACE(name);
        const struct {
            Box check_box;
            Box image;
        } toy{box(std::string("chk") + name), box(std::string("img") + name)};
        ASSERT_EQ(toy.image.w, 65);
        ASSERT_EQ(toy.image.h, 73);
        // The picture's box and a margin of the window's surface around it.
        const Box around{toy.image.x - 4, toy.image.y - 4, toy.image.w + 8, toy.image.h + 8};
        const auto drawn_extent = [&] {
            const Screenshot shot = server_->screenshot();
            Box extent{around.x + around.w, around.y + around.h, 0, 0};
            int right = -1, bottom = -1;
            for (int y = around.y; y < around.y + around.h; ++y) {
                for (int x = around.x; x < around.x + around.w; ++x) {
                    if (shot.at(origin_.x + x, origin_.y + y) == kBlue) continue;
                    extent.x = std::min(extent.x, x);
                    extent.y = std::min(extent.y, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
            extent.w = right - extent.x + 1;
            extent.h = bottom - extent.y + 1;
            return right < 0 ? Box{} : extent;
        };
        ASSERT_EQ(drawn_extent().w, 0) << "the picture shows before its box is checked";
        click(toy.check_box);
        ASSERT_TRUE(eventually([&] { return drawn_extent().w > 0; })) << "no picture appeared";
        const Box extent = drawn_extent();
        // Within its 65 x 73 box, with the window's colour all round, and stretched to fill
        // most of it both ways whatever the picture's own proportions.
        EXPECT_GE(extent.x, toy.image.x);
        EXPECT_GE(extent.y, toy.image.y);
        EXPECT_LE(extent.x + extent.w, toy.image.x + toy.image.w);
        EXPECT_LE(extent.y + extent.h, toy.image.y + toy.image.h);
        EXPECT_GE(extent.w, 50);
        EXPECT_GE(extent.h, 55);
        click(toy.check_box);
        EXPECT_TRUE(eventually([&] { return drawn_extent().w == 0; })) << "the picture stayed";
    }
}

TEST_F(SampleWindow, ScrollBarArrowsTrackThumbAndKeysChangeTheNumber) {
    const int bar_y = kHsbPick.cy();
    const int left_arrow = kHsbPick.x + kArrow / 2;
    const int right_arrow = kHsbPick.x + kHsbPick.w - kArrow / 2 - 1;
    auto changes_from = [&](const std::vector<std::uint32_t>& before) {
        return eventually([&] { return label_text() != before; });
    };
    auto becomes = [&](const std::vector<std::uint32_t>& wanted) {
        return eventually([&] { return label_text() == wanted; });
    };

    const auto design = label_text();  // "0", as the definition has it
    click(right_arrow, bar_y);
    ASSERT_TRUE(changes_from(design));
    const auto one = label_text();
    click(left_arrow, bar_y);
    ASSERT_TRUE(changes_from(one));
    const auto zero = label_text();  // " 0", with the blank of the number's text
    EXPECT_NE(zero, design);

    click(thumb_middle(0) + kArrow, bar_y);  // the track right of the thumb
    ASSERT_TRUE(changes_from(zero));
    const auto ten = label_text();
    for (int i = 0; i < 10; ++i) click(left_arrow, bar_y);
    EXPECT_TRUE(becomes(zero)) << "ten arrow steps back did not undo one track step";
    for (int i = 0; i < 10; ++i) click(right_arrow, bar_y);
    EXPECT_TRUE(becomes(ten));

    // Dragging the thumb: the number follows before the thumb is let go.
    server_->press(origin_.x + thumb_middle(10), origin_.y + bar_y);
    server_->move(origin_.x + thumb_middle(45), origin_.y + bar_y);
    ASSERT_TRUE(changes_from(ten)) << "no Scroll while dragging";
    const auto dragging = label_text();
    server_->move(origin_.x + kHsbPick.x + kHsbPick.w + 40, origin_.y + bar_y);
    server_->release();
    ASSERT_TRUE(changes_from(dragging));
    const auto hundred = label_text();

    // At the end already: the click leaves 100, as one step back and one on again show.
    click(right_arrow, bar_y);
    server_->key("Left");
    ASSERT_TRUE(changes_from(hundred));
    server_->key("Right");
    EXPECT_TRUE(becomes(hundred)) << "the click at the end moved the bar";

    // A held arrow repeats: from 90 it reaches the end while held, with no more clicks.
    click(thumb_middle(100) - kArrow, bar_y);
    ASSERT_TRUE(changes_from(hundred));
    server_->press(origin_.x + right_arrow, origin_.y + bar_y);
    EXPECT_TRUE(becomes(hundred)) << "holding the arrow did not repeat";
    server_->release();

    // The bar has the focus since it was clicked: the arrow keys step it.
    server_->key("Left");
    EXPECT_TRUE(changes_from(hundred));
    server_->key("Right");
    EXPECT_TRUE(becomes(hundred));

    server_->press(origin_.x + thumb_middle(100), origin_.y + bar_y);
    server_->move(origin_.x + kHsbPick.x - 40, origin_.y + bar_y);
    server_->release();
    EXPECT_TRUE(becomes(zero)) << "dragging to the left end did not show \" 0\"";
}

// A held arrow steps only while the pointer is on it: it stops when the pointer leaves the bar
// with the button still down, and goes on when it comes back. The moving ball is the clock, so
// that a loaded machine slows the test's waits as much as the program.
TEST_F(SampleWindow, AHeldArrowStepsOnlyWhileThePointerIsOnIt) {
    const int bar_y = kHsbPick.cy();
    const int right_arrow = kHsbPick.x + kHsbPick.w - kArrow / 2 - 1;
    // Until the ball has been seen to move n times: n ticks at least, more when the test looks
    // late, wherever the ball is on its way.
    const auto ball_steps = [&](int n) {
        int seen = ball_top();
        return eventually([&] {
            const int now = ball_top();
            if (now != seen) --n;
            seen = now;
            return n <= 0;
        });
    };
    const int resting = ball_top();
    click(kCmdBall);
    ASSERT_TRUE(eventually([&] { return ball_top() != resting; })) << "the ball did not start";

    const auto design = label_text();
    server_->press(origin_.x + right_arrow, origin_.y + bar_y);
    ASSERT_TRUE(eventually([&] { return label_text() != design; }));
    const auto one = label_text();
    ASSERT_TRUE(eventually([&] { return label_text() != one; })) << "holding did not repeat";
    server_->move(origin_.x + right_arrow, origin_.y + bar_y + 3 * kArrow);  // below the bar
    ASSERT_TRUE(ball_steps(2));  // the move has been taken
    const auto left_at = label_text();
    ASSERT_TRUE(ball_steps(5));  // half a second: ten repeats' time
    EXPECT_EQ(label_text(), left_at) << "the arrow went on stepping with the pointer off the bar";
    server_->move(origin_.x + right_arrow, origin_.y + bar_y);
    EXPECT_TRUE(eventually([&] { return label_text() != left_at; }))
        << "the arrow did not step again with the pointer back on it";
    server_->release();
}

// The scroll bar draws its thumb from the layout its pointer handling reads: the face drawn in
// the track is where a press takes the thumb, at either end.
TEST_F(SampleWindow, TheScrollBarsThumbIsDrawnWhereAPressTakesIt) {
    const int bar_y = kHsbPick.cy();
    const Rgb face{192, 192, 192};
    // The middle of the run of face pixels along the track, or -1 when there is none.
    const auto drawn_thumb_middle = [&] {
        const Screenshot shot = server_->screenshot();
        int first = -1, last = -1;
        for (int x = kHsbPick.x + kArrow; x < kHsbPick.x + kHsbPick.w - kArrow; ++x) {
            if (shot.at(origin_.x + x, origin_.y + bar_y) != face) continue;
            if (first < 0) first = x;
            last = x;
        }
        return first < 0 ? -1 : (first + last) / 2;
    };
    click(thumb_middle(0), bar_y);  // the thumb at 0 takes the focus, and the value stays
    for (const auto& [key, value, away] : {std::tuple{"End", kMax, -30}, {"Home", 0, 30}}) {
        SCOPED_TRACE(key);
        server_->key(key);
        const int wanted = thumb_middle(value);
        int middle = -1;
        ASSERT_TRUE(eventually([&] {
            middle = drawn_thumb_middle();
            return std::abs(middle - wanted) <= 1;
        })) << "the thumb is drawn at "
            << middle << ", not at " << wanted;
        // Taken where it is drawn: the number follows the drag before the thumb is let go.
        const auto before = label_text();
        server_->press(origin_.x + middle, origin_.y + bar_y);
        server_->move(origin_.x + middle + away, origin_.y + bar_y);
        EXPECT_TRUE(eventually([&] { return label_text() != before; }))
            << "a press on the drawn thumb did not take it";
        server_->release();
    }
}

// A press on the thumb's first or last pixel takes the thumb (the value stays), one pixel
// beside it pages; a drag taken from the thumb's middle moves it with the pointer, pixel for
// pixel: half the travel is half the range.
TEST_F(SampleWindow, TheThumbIsTakenToItsEdgesAndFollowsThePointerExactly) {
    const int bar_y = kHsbPick.cy();
    const auto shows = [&](const std::vector<std::uint32_t>& wanted) {
        return eventually([&] { return label_text() == wanted; });
    };
    const auto key_to_change = [&](const char* key) {
        const auto before = label_text();
        server_->key(key);
        EXPECT_TRUE(eventually([&] { return label_text() != before; })) << key;
        return label_text();
    };
    click(thumb_middle(0), bar_y);  // the focus; the value stays 0
    const auto hundred = key_to_change("End");
    const auto zero = key_to_change("Home");
    for (int i = 0; i < 4; ++i) key_to_change("Page_Down");
    const auto fifty = key_to_change("Page_Down");
    const auto forty = key_to_change("Page_Up");
    key_to_change("Page_Down");

    const int first = kHsbPick.x + kArrow + kTravel / 2;  // the thumb at 50: 11 of 22 pixels
    const int last = first + kArrow - 1;
    for (const auto& [x, after, what] :
         {std::tuple{first, fifty, "the thumb's first pixel takes it"},
          {last, fifty, "its last pixel takes it"},
          {first - 1, forty, "the pixel before it pages left"}}) {
        SCOPED_TRACE(what);
        click(x, bar_y);
        // One step on and one back: the value the press left, once the program has answered.
        key_to_change("Right");
        key_to_change("Left");
        EXPECT_TRUE(shows(after));
        if (after != fifty) key_to_change("Page_Down");
        ASSERT_TRUE(shows(fifty));
    }

    key_to_change("Home");
    ASSERT_TRUE(shows(zero));
    const int middle = thumb_middle(0);
    server_->press(origin_.x + middle, origin_.y + bar_y);
    server_->move(origin_.x + middle + kTravel / 2, origin_.y + bar_y);
    EXPECT_TRUE(shows(fifty)) << "half the travel from 0 is not 50";
    server_->move(origin_.x + middle + kTravel, origin_.y + bar_y);
    EXPECT_TRUE(shows(hundred)) << "the whole travel from 0 is not 100";
    server_->release();
}

TEST_F(SampleWindow, BeepRingsTheBellOncePerClick) {
    ASSERT_EQ(server_->bells(), 0);
    click(kCmdBeep);
    EXPECT_TRUE(eventually([&] { return server_->bells() == 1; }));
    click(kCmdBeep);
    EXPECT_TRUE(eventually([&] { return server_->bells() == 2; }));
    // The clicks' bells are rung before anything a later click paints.
    click(kOptRed);
    ASSERT_TRUE(eventually([&] { return surface_is({255, 0, 0}); }));
    EXPECT_EQ(server_->bells(), 2);
}

TEST_F(SampleWindow, TabMovesTheFocusInTabIndexOrderAcrossFrames) {
    // The focus starts on optBlue; the colour group is one stop, so the next is "Beep!".
    server_->key("Tab");
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return server_->bells() == 1; })) << "Beep! had no focus";

    const auto empty = region(kTxtBox);
    server_->key("Tab");
    server_->type("abc");
    EXPECT_TRUE(eventually([&] { return region(kTxtBox) != empty; })) << "txtBox had no focus";

    server_->key("shift+Tab");
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return server_->bells() == 2; })) << "Shift+Tab went wrong";

    // Past txtBox, the five check boxes above chkTop and the scroll bar, skipping the frames
    // and the label: chkTop.
    const auto top = region(light(kChkTop));
    const auto ball = region(light(kChkBall));
    for (int i = 0; i < 8; ++i) server_->key("Tab");
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return region(light(kChkTop)) != top; })) << "chkTop no focus";
    EXPECT_EQ(region(light(kChkBall)), ball);

    // Then the picture box and cmdBall, the last; Tab wraps round to optBlue and Shift+Tab
    // comes back.
    for (int i = 0; i < 3; ++i) server_->key("Tab");
    server_->key("shift+Tab");
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return ball_top() < ball_pixels_after(0); }))
        << "cmdBall had no focus";
}

TEST_F(SampleWindow, BordersAreOneGreyFamilyAndCaptionsLeaveThemWhole) {
    const Rgb shadow{128, 128, 128}, highlight{255, 255, 255}, dark{64, 64, 64},
        face{192, 192, 192};
    const Screenshot shot = server_->screenshot();
    const auto at = [&](int x, int y) { return shot.at(origin_.x + x, origin_.y + y); };
    // The long caption "Pick a Number" reaches the frame's right edge: both lines run whole,
    // from just under the caption's middle to the bottom.
    for (int y = kFraPick.y + 12; y < kFraPick.y + kFraPick.h - 2; ++y) {
        ASSERT_EQ(at(kFraPick.x + kFraPick.w - 2, y), shadow) << "row " << y - kFraPick.y;
        ASSERT_EQ(at(kFraPick.x + kFraPick.w - 1, y), highlight) << "row " << y - kFraPick.y;
    }
    // The picture box's and the text box's client edges in the same greys as the frames.
    for (const Box& b : {kPicBall, kTxtBox}) {
        const int y = b.y + b.h / 2;
        EXPECT_EQ(at(b.x, y), shadow);
        EXPECT_EQ(at(b.x + 1, y), dark);
        EXPECT_EQ(at(b.x + b.w - 2, y), face);
        EXPECT_EQ(at(b.x + b.w - 1, y), highlight);
    }
    EXPECT_EQ(at(kFraStuff.x, kFraStuff.y + kFraStuff.h / 2), shadow);
    EXPECT_EQ(at(kFraStuff.x + 1, kFraStuff.y + kFraStuff.h / 2), highlight);
}

TEST_F(SampleWindow, AnUnfocusedTextBoxShowsNoSelection) {
    const auto beep = region(kCmdBeep);
    click(kTxtBox);
    server_->type("abc");
    const Box text{kTxtBox.x + 3, kTxtBox.y + 3, 60, 20};
    // To "Beep!", just before the box: once its focus shows, the box is drawn without it.
    server_->key("shift+Tab");
    ASSERT_TRUE(eventually([&] { return region(kCmdBeep) != beep; })) << "Beep! had no focus";
    const auto typed = region(text);
    server_->key("Tab");
    server_->key("ctrl+a");
    EXPECT_TRUE(eventually([&] { return region(text) != typed; })) << "no selection shown";
    server_->key("shift+Tab");
    EXPECT_TRUE(eventually([&] { return region(text) == typed; }))
        << "the selection shows without the focus";
}

TEST_F(SampleWindow, TheFocusOfAnOptionSurroundsItsCaptionOnly) {
    // optBlue has the focus at start: its dotted line goes round "Blue", not past it.
    const Box past_caption{kOptBlue.x + 55, kOptBlue.y + 1, 22, kOptBlue.h - 2};
    const auto right = region(past_caption);
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [&](auto p) { return p == right[0]; }))
        << "a focus line past the caption";
    const Box around_caption{kOptBlue.x + 15, kOptBlue.y + 1, 38, kOptBlue.h - 2};
    const auto focused = region(around_caption);
    server_->key("Tab");
    EXPECT_TRUE(eventually([&] { return region(around_caption) != focused; }))
        << "no focus line round the caption";
}

TEST_F(SampleWindow, KeysAloneWorkEveryPanel) {
    // The colour group: an arrow selects the next button, and the window takes its colour.
    server_->key("Right");
    EXPECT_TRUE(eventually([&] {
        return surface_is(Rgb{255, 0, 0}) && selected(kOptRed);
    })) << "Right did not select Red";
    server_->key("Left");
    EXPECT_TRUE(eventually([&] { return surface_is(kBlue) && selected(kOptBlue); }))
        << "Left did not come back to Blue";

    // Enter and Space press "Beep!".
    server_->key("Tab");
    server_->key("Return");
    EXPECT_TRUE(eventually([&] { return server_->bells() == 1; })) << "Enter on Beep!";
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return server_->bells() == 2; })) << "Space on Beep!";

    // Past the text box, Space shows the ball's picture and Enter leaves the box as it is.
    const auto no_picture = region(kImgBall);
    server_->key("Tab");
    server_->key("Tab");
    server_->key("Return");
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return region(kImgBall) != no_picture; })) << "chkBall";

    // The scroll bar: End, Home and the wheel, each shown in the label.
    for (int i = 0; i < 5; ++i) server_->key("Tab");
    const auto zero = label_text();
    server_->key("End");
    EXPECT_TRUE(eventually([&] { return label_text() != zero; })) << "End on the scroll bar";
    const auto hundred = label_text();
    server_->key("Home");
    EXPECT_TRUE(eventually([&] { return label_text() != hundred; })) << "Home";
    const auto home = label_text();
    server_->wheel(origin_.x + kHsbPick.cx(), origin_.y + kHsbPick.cy(), 2);
    EXPECT_TRUE(eventually([&] { return label_text() != home; })) << "the wheel";

    // The picture box holds the focus and shows it; then Start, by Space.
    const auto unfocused = region(kPicBall);
    server_->key("Tab");
    server_->key("Tab");
    EXPECT_TRUE(eventually([&] { return region(kPicBall) != unfocused; })) << "picBall's focus";
    server_->key("Tab");
    server_->key("space");
    EXPECT_TRUE(eventually([&] { return ball_top() < ball_pixels_after(0); })) << "Start";
    EXPECT_EQ(server_->bells(), 2);
}

// Space presses "Beep!" when let go: held, the button shows pressed and rings nothing; a press
// the focus leaves first rings nothing at all. Enter rings at once, and once however many times
// the server repeats it while held.
TEST_F(SampleWindow, SpaceRingsWhenLetGoAndAHeldEnterOnce) {
    const auto unfocused = region(kCmdBeep);
    server_->key("Tab");
    ASSERT_TRUE(eventually([&] { return region(kCmdBeep) != unfocused; })) << "no focus";
    const auto focused = region(kCmdBeep);
    server_->key_down("space");
    ASSERT_TRUE(eventually([&] { return region(kCmdBeep) != focused; })) << "not shown pressed";
    EXPECT_EQ(server_->bells(), 0) << "rang at the press";
    server_->key_up("space");
    EXPECT_TRUE(eventually([&] { return server_->bells() == 1; })) << "no bell at the release";
    EXPECT_TRUE(eventually([&] { return region(kCmdBeep) == focused; })) << "still pressed";

    server_->key_down("space");
    ASSERT_TRUE(eventually([&] { return region(kCmdBeep) != focused; }));
    server_->key("Tab");
    server_->key_up("space");
    server_->key("shift+Tab");
    ASSERT_TRUE(eventually([&] { return region(kCmdBeep) == focused; })) << "not back";

    // Held until the server has repeated it three times.
    server_->auto_repeat(true);
    server_->watch_keys(window_);
    server_->key_down("Return");
    const bool repeated = eventually([&] { return server_->key_presses("Return") >= 4; });
    server_->key_up("Return");
    server_->auto_repeat(false);
    ASSERT_TRUE(repeated) << "the server did not repeat the held Enter";
    EXPECT_TRUE(eventually([&] { return server_->bells() == 2; })) << "Enter rang no bell";
    // Whatever rang late has rung before the colour that a later key selects is shown.
    server_->key("shift+Tab");
    server_->key("Right");
    ASSERT_TRUE(eventually([&] { return surface_is(Rgb{255, 0, 0}); }));
    EXPECT_EQ(server_->bells(), 2);
}

TEST_F(SampleWindow, EveryFrameAndBothScrollBarsAreInTheBordersGreys) {
    const Screenshot shot = server_->screenshot();
    const auto at = [&](int x, int y) { return shot.at(origin_.x + x, origin_.y + y); };
    const Rgb face = kControlGrey, highlight{255, 255, 255}, light{223, 223, 223},
              shadow{128, 128, 128}, dark{64, 64, 64};
    // A frame's etched line: the shadow, with the highlight inside it and, at the right and
    // the bottom, outside it.
    for (const Box& f : {kFraStuff, kFraPick, kFraColor}) {
        const int my = f.y + f.h / 2, mx = f.x + f.w / 2;
        EXPECT_EQ(at(f.x + f.w - 2, my), shadow);
        EXPECT_EQ(at(f.x + f.w - 1, my), highlight);
        EXPECT_EQ(at(mx, f.y + f.h - 2), shadow);
        EXPECT_EQ(at(mx, f.y + f.h - 1), highlight);
    }
    // Both scroll bars: the palette and their black arrows, nothing else. The text box's thumb
    // is long enough for the toolkit's grip lines, a lighter face.
    const auto colours_in = [&](const Box& b) {
        std::vector<std::string> seen;
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (int x = b.x; x < b.x + b.w; ++x) {
                const Rgb c = at(x, y);
                if (c == face || c == highlight || c == light || c == shadow || c == dark ||
                    c == Rgb{0, 0, 0} || c == Rgb{212, 212, 212}) {
                    continue;
                }
                if (seen.size() < 5) seen.push_back(to_string(c));
            }
        }
        return seen;
    };
    EXPECT_EQ(colours_in(kHsbPick), std::vector<std::string>{});
    const int bar = 14;  // at 96 DPI
    EXPECT_EQ(colours_in({kTxtBox.x + kTxtBox.w - 2 - bar, kTxtBox.y + 2, bar, kTxtBox.h - 4}),
              std::vector<std::string>{});
}

TEST_F(SampleWindow, HomeAndEndShowTheRangesEndsAndTheWheelStepsByOne) {
    // The columns of the label that hold dark ink: one digit's width, or three.
    const auto ink_width = [&] {
        const Screenshot shot = server_->screenshot();
        int left = kLblPick.w, right = -1;
        for (int x = 1; x < kLblPick.w - 1; ++x) {
            for (int y = 1; y < kLblPick.h - 1; ++y) {
                const Rgb c = shot.at(origin_.x + kLblPick.x + x, origin_.y + kLblPick.y + y);
                if (c.r + c.g + c.b >= 3 * 128) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return right - left + 1;
    };
    const auto design = label_text();  // "0"
    const int digit = ink_width();
    for (int i = 0; i < 8; ++i) server_->key("Tab");  // past the six toys to the scroll bar
    server_->key("End");
    EXPECT_TRUE(eventually([&] { return ink_width() > 5 * digit / 2; })) << "no \" 100\"";
    server_->key("Home");
    EXPECT_TRUE(eventually([&] { return label_text() != design && ink_width() == digit; }))
        << "no \" 0\"";
    const auto zero = label_text();

    // Three notches towards the user are three steps up: three arrow clicks take them back.
    server_->wheel(origin_.x + kHsbPick.cx(), origin_.y + kHsbPick.cy(), 3);
    EXPECT_TRUE(eventually([&] { return label_text() != zero; })) << "the wheel did nothing";
    const auto three = label_text();
    for (int i = 0; i < 2; ++i) click(kHsbPick.x + kArrow / 2, kHsbPick.cy());
    EXPECT_TRUE(eventually([&] { return label_text() != three; }));
    EXPECT_NE(label_text(), zero);
    click(kHsbPick.x + kArrow / 2, kHsbPick.cy());
    EXPECT_TRUE(eventually([&] { return label_text() == zero; }));
}

TEST_F(SampleWindow, TheBallsHatchIsSmoothedLikeItsEdge) {
    const Screenshot shot = server_->screenshot();
    const int top = kPicArea.y + ball_pixels_after(0);
    // Inside the ball: beside each hatch line, pixels part blue and part red.
    int blue = 0, blended = 0;
    for (int y = top + 6; y < top + kShpBall.h - 6; ++y) {
        for (int x = kBallColumn - 8; x < kBallColumn + 8; ++x) {
            const Rgb c = shot.at(origin_.x + x, origin_.y + y);
            blue += c.b > 200 && c.r < 60;
            blended += c.b > 40 && c.b < 200 && c.r > 40 && c.r < 230;
        }
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(blended, blue / 2) << "the hatch lines are drawn without smoothing";
    // Round its edge: pixels between the yellow and the ball's red.
    int edge_blends = 0;
    for (int y = top - 1; y <= top + kShpBall.h; ++y) {
        for (int x = kShpBall.x - 1; x <= kShpBall.x + kShpBall.w; ++x) {
            const Rgb c = shot.at(origin_.x + x, origin_.y + y);
            edge_blends += c.r > 200 && c.b < 60 && c.g > 40 && c.g < 215;
        }
    }
    EXPECT_GT(edge_blends, 0) << "the edge is drawn without smoothing";
}

TEST_F(SampleWindow, TextBoxKeepsWhatIsTypedWhileTheOtherPanelsAreUsed) {
    const auto empty = region(kTxtBox);
    click(kTxtBox);
    // More than its four lines hold, so that it wraps and its scroll bar gets a thumb.
    server_->type(
        "Grüße aus der Spielzeugkiste: ½ Ball, ¼ Bär — 3 € ± 2 ✓ und noch viel mehr Text, "
        "der weiter geht und weiter, bis die Zeilen nicht mehr in das Feld passen wollen.");
    server_->key("Tab");  // its cursor goes with the focus
    // The window is painted as a whole: once a later click's colour shows, so does every key
    // typed before it. (A box that merely looked still for a moment could be still typing.)
    click(kOptGreen);
    ASSERT_TRUE(eventually([&] { return surface_is({0, 255, 0}); }));
    const auto typed = region(kTxtBox);
    EXPECT_NE(typed, empty) << "nothing shows in the text box";

    click(kOptRed);
    click(kCmdBeep);
    click(kHsbPick.x + kHsbPick.w - kArrow / 2 - 1, kHsbPick.cy());
    click(kChkBall);
    click(kCmdBall);
    click(kCmdBall);
    click(kOptBlack);  // last: once black shows, all the clicks before it are handled
    ASSERT_TRUE(eventually([&] { return surface_is({0, 0, 0}); }));
    EXPECT_EQ(region(kTxtBox), typed);
}

TEST_F(SampleWindow, EscapeLeavesTheWindowOpen) {
    server_->key("Escape");
    // Handled before a later click shows.
    click(kOptRed);
    ASSERT_TRUE(eventually([&] { return surface_is({255, 0, 0}); }));
    EXPECT_TRUE(app_.running());
    EXPECT_TRUE(server_->find_window("Lumora - Sample"));
}

TEST_F(SampleWindow, ARequestTheServerRefusesIsToldAndTheProgramGoesOn) {
    // A drag that names a source window which does not exist: the program asks that window for
    // its list of types, and the server answers with an error.
    Display* display = server_->display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "XdndEnter", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0x1fffff0;       // no such window
    event.xclient.data.l[1] = (5L << 24) | 1;  // version 5, more types than the message holds
    XSendEvent(display, window_, False, NoEventMask, &event);
    XFlush(display);
    ASSERT_TRUE(eventually([&] {
        return app_.stderr_text().find("the X server refused request") != std::string::npos;
    })) << "running: "
        << app_.running() << "; said: " << app_.stderr_text();
    click(kOptRed);
    EXPECT_TRUE(eventually([&] { return surface_is({255, 0, 0}); }));
    EXPECT_TRUE(app_.running());
}

TEST_F(SampleWindow, CloseRequestWhileTheBallMovesEndsTheProgramWithStatusZero) {
    click(kCmdBall);
    ASSERT_TRUE(eventually([&] { return ball_top() < ball_pixels_after(0); }));
    server_->request_close(window_);
    const auto status = app_.wait(15000ms);
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << app_.stderr_text();
}

// The same program, with the ball's Top refusing its third write by a tick.
// The same window on a screen of 192 DPI, where everything is twice its size in pixels.
class SampleWindowAt192Dpi : public SampleWindow {
  protected:
    int dpi() const override { return 192; }
};

TEST_F(SampleWindowAt192Dpi, TheTextBoxsScrollBarScalesWithEverythingElse) {
    EXPECT_EQ(origin_.width, 2 * Design::get().client_pixels(forms::Prop::ClientWidth));
    const Box t{2 * kTxtBox.x, 2 * kTxtBox.y, 2 * kTxtBox.w, 2 * kTxtBox.h};
    // Along the middle row, inside the border: the empty text area is white, the bar is not
    // (but for its one lit column).
    const Screenshot shot = server_->screenshot();
    const int row = t.y + t.h / 2;
    int bar = 0;
    for (int x = t.x + 2; x < t.x + t.w - 2; ++x) {
        bar += shot.at(origin_.x + x, origin_.y + row) != Rgb{255, 255, 255};
    }
    // The frame's lines at its right stay whole beside the wider caption too.
    const Box f{2 * kFraPick.x, 2 * kFraPick.y, 2 * kFraPick.w, 2 * kFraPick.h};
    for (int y = f.y + 20; y < f.y + f.h - 2; ++y) {
        EXPECT_EQ(shot.at(origin_.x + f.x + f.w - 2, origin_.y + y), (Rgb{128, 128, 128})) << y;
        EXPECT_EQ(shot.at(origin_.x + f.x + f.w - 1, origin_.y + y), (Rgb{255, 255, 255})) << y;
    }
    // Twice 96 DPI's 14, give or take its edges.
    EXPECT_GE(bar, 2 * 14 - 2) << "the scroll bar is " << bar << " pixels wide";
    EXPECT_LE(bar, 2 * 14 + 2) << "the scroll bar is " << bar << " pixels wide";
}

// The same window on an 8-bit screen, whose default visual maps each pixel through a colour map.
class SampleWindowOnA256ColourScreen : public SampleWindow {
  protected:
    int depth() const override { return 8; }
};

// Captions are dark text on their controls' grey, as on a true-colour screen: neither boxes of
// another colour nor missing. The window's own colours are the designed ones.
TEST_F(SampleWindowOnA256ColourScreen, CaptionsReadAsOnTrueColour) {
    EXPECT_TRUE(surface_is(kBlue));
    EXPECT_EQ(pixel(kPicArea.x + 2, kPicArea.y + 2), kYellow);
    const struct {
        const char* name;
        Box caption;
    } captions[] = {
        {"Beep!", {kCmdBeep.x + 6, kCmdBeep.y + 6, kCmdBeep.w - 12, kCmdBeep.h - 12}},
        {"Start", {kCmdBall.x + 6, kCmdBall.y + 6, kCmdBall.w - 12, kCmdBall.h - 12}},
        {"Ball",
         {light(kChkBall).x + light(kChkBall).w + 2, kChkBall.y + 2,
          kChkBall.w - light(kChkBall).w - 6, kChkBall.h - 4}},
        {"Wagon",
         {light(box("chkWagon")).x + light(box("chkWagon")).w + 2, box("chkWagon").y + 2,
          box("chkWagon").w - light(box("chkWagon")).w - 6, box("chkWagon").h - 4}},
    };
    const Screenshot shot = server_->screenshot();
    for (const auto& c : captions) {
        SCOPED_TRACE(c.name);
        int grey = 0, ink = 0, other = 0;
        for (int y = c.caption.y; y < c.caption.y + c.caption.h; ++y) {
            for (int x = c.caption.x; x < c.caption.x + c.caption.w; ++x) {
                const Rgb p = shot.at(origin_.x + x, origin_.y + y);
                if (p == kControlGrey) {
                    ++grey;
                } else if (p.r + p.g + p.b < 3 * 96) {
                    ++ink;
                } else {
                    ++other;
                }
            }
        }
        const int all = c.caption.w * c.caption.h;
        EXPECT_GT(ink, 10) << "no text";
        EXPECT_GT(grey, all / 2) << "the caption's ground is not the control's grey: " << grey
                                 << " grey, " << ink << " dark and " << other << " other pixels";
        EXPECT_LT(ink, all / 3) << "the text is drawn on a dark box";
    }
}

// Sample with its "Ball" box grayed at the start.
class GrayedCheckBox : public SampleWindow {
  protected:
    std::vector<std::string> command() const override { return {SAMPLE_GRAYED_EXECUTABLE}; }

    // The tick's pixels inside the square: in the toolkit's navy, and in a greyed navy.
    struct Tick {
        int navy = 0;
        int grey = 0;
    };
    Tick tick(const Box& check_box) {
        const Box inside{light(check_box).x + 3, light(check_box).y + 3, light(check_box).w - 6,
                         light(check_box).h - 6};
        Tick t;
        for (const std::uint32_t p : region(inside)) {
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            t.navy += b > 96 && r < 48 && g < 48;
            t.grey += r > 80 && r < 180 && g > 80 && g < 180 && b > r + 20;
        }
        return t;
    }
};

// Grayed, checked and clear look each their own way: a grey tick, a navy one, none. A click
// checks a grayed box.
TEST_F(GrayedCheckBox, ShowsAGreyTickUntilClickedAndANavyOneChecked) {
    const Box inside = light(kChkBall);
    const int area = (inside.w - 6) * (inside.h - 6);
    const Tick grayed = tick(kChkBall);
    EXPECT_EQ(grayed.navy, 0) << "a grayed box's tick is drawn as a checked one's";
    EXPECT_GT(grayed.grey, area / 4) << "no grey tick";
    const auto before = region(light(kChkBall));
    click(kChkBall);
    ASSERT_TRUE(eventually([&] { return region(light(kChkBall)) != before; }));
    const Tick checked = tick(kChkBall);
    EXPECT_GT(checked.navy, area / 4) << "no navy tick";
    EXPECT_EQ(checked.grey, 0) << "a checked box's tick is drawn as a grayed one's";
    const Tick clear = tick(kChkBear);
    EXPECT_EQ(clear.navy + clear.grey, 0);
}

class FaultyTick : public SampleWindow {
  protected:
    std::vector<std::string> command() const override { return {SAMPLE_FAULTY_EXECUTABLE, "tick"}; }
};

TEST_F(FaultyTick, AnErrorInATickIsReportedOverTheWindowAndEndsTheProgram) {
    click(kCmdBall);
    server_->move(0, 0);  // FLTK opens the report under the pointer: not over the ball, then
    const auto report = server_->wait_for_window("Sample");
    ASSERT_TRUE(report) << "no report; the program said: " << app_.stderr_text();
    const std::string said = app_.stderr_text();
    EXPECT_NE(said.find("timBall_Timer"), std::string::npos) << said;
    EXPECT_NE(said.find("shpBall.Top"), std::string::npos) << said;

    // The failing tick stopped at its write: the ball shows where the second tick put it, and
    // no tick runs while the report is up.
    EXPECT_EQ(ball_top(), ball_pixels_after(2));
    std::this_thread::sleep_for(400ms);  // four ticks' time, in which none may run
    EXPECT_EQ(ball_top(), ball_pixels_after(2));
    EXPECT_TRUE(app_.running());

    ASSERT_TRUE(eventually([&] { return server_->keyboard_goes_to(*report); }))
        << "the report did not get the focus";
    server_->key("Return");
    const auto status = app_.wait(15000ms);
    ASSERT_TRUE(status) << "the program did not end after the report";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
}

// Sample with its ball's picture framed.
class FramedImage : public SampleWindow {
  protected:
    std::vector<std::string> command() const override { return {SAMPLE_FRAMED_EXECUTABLE}; }
};

// BorderStyle 1 frames the picture's box in black, one pixel wide, over the picture; the box's
// pixels just inside keep the picture's.
TEST_F(FramedImage, AFramedPictureHasABlackLineRoundItsBox) {
    click(kChkBall);
    const Box b = kImgBall;
    const auto framed = [&] {
        const Screenshot shot = server_->screenshot();
        for (int x = b.x; x < b.x + b.w; ++x) {
            for (const int y : {b.y, b.y + b.h - 1}) {
                if (shot.at(origin_.x + x, origin_.y + y) != Rgb{0, 0, 0}) return false;
            }
        }
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (const int x : {b.x, b.x + b.w - 1}) {
                if (shot.at(origin_.x + x, origin_.y + y) != Rgb{0, 0, 0}) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(eventually(framed)) << "the picture's box is not framed in black";
    // The second pixel in is the picture's or the window's, never more of the frame: one pixel.
    int black = 0;
    const Screenshot shot = server_->screenshot();
    for (int x = b.x + 1; x < b.x + b.w - 1; ++x) {
        black += shot.at(origin_.x + x, origin_.y + b.y + 1) == Rgb{0, 0, 0};
    }
    EXPECT_LT(black, b.w / 2) << "the frame is thicker than a pixel";
}

// Stretch False draws the picture at its own size, cut to the box: the beach ball is 187 pixels
// across (its placeable header), its outline a circle from 6 to 180 pixels, so near the box's
// bottom right (62, 70) is inside it and (2, 2) outside. Stretched into the box, as in Sample,
// the ball would be an ellipse that leaves (62, 70) to the window's blue.
TEST_F(FramedImage, APictureNotStretchedIsDrawnAtItsOwnSizeCutToItsBox) {
    click(kChkBall);
    const Box b = kImgBall;
    ASSERT_TRUE(eventually([&] { return pixel(b.x + 62, b.y + 70) != kBlue; }))
        << "the ball's picture is not at its own size";
    EXPECT_EQ(pixel(b.x + 2, b.y + 2), kBlue) << "the picture's corner, outside the ball";
}

// Sample whose "Beep!" button halves its own Width when clicked.
class ResizedButton : public SampleWindow {
  protected:
    std::vector<std::string> command() const override { return {SAMPLE_RESIZED_EXECUTABLE}; }
};

// A run-time write of Width moves the widget's edge: the button's right end gives way to the
// window's surface, its left half stays the button.
TEST_F(ResizedButton, AProgramsWriteOfWidthIsShown) {
    const int y = kCmdBeep.cy();
    const int right_end = kCmdBeep.x + kCmdBeep.w - 4, left_half = kCmdBeep.x + kCmdBeep.w / 4;
    ASSERT_NE(pixel(right_end, y), kBlue) << "the button is not where it was designed";
    click(kCmdBeep);
    EXPECT_TRUE(eventually([&] { return pixel(right_end, y) == kBlue; }))
        << "the button still reaches " << right_end << ": " << to_string(pixel(right_end, y));
    EXPECT_NE(pixel(left_half, y), kBlue);
}

}  // namespace
