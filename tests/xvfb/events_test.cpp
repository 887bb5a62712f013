// The event log of the real window: `Sample --trace` driven with the mouse and keyboard writes
// the same lines as the same session on the headless runtime, and `Sample --events` opens the
// log's own window beside the program's, which stays as it is without it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "designed_layout.h"
#include "forms/event_wording.h"
#include "forms/headless/headless.h"
#include "project.h"
#include "x_server.h"

namespace {

using namespace xvfb;
using sample::testing::PixelBox;

const sample::testing::DesignedLayout& layout() {
    static const sample::testing::DesignedLayout designed;
    return designed;
}

class Lines final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override {
        forms::LogLine line;
        if (wording_.add(entry, line)) text.push_back(forms::layout(line));
    }
    std::vector<std::string> text;

  private:
    forms::LogWording wording_;
};

// The lines without their times: an outermost line loses its time, the others the margin
// under it. The real window's times are the wall clock's, the headless one's its own.
std::vector<std::string> untimed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::size_t margin = 0;
    for (const std::string& line : lines) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            margin = line.find("  ") + 2;
            out.push_back(line.substr(margin));
        } else {
            out.push_back(line.substr(std::min(margin, line.size())));
        }
    }
    return out;
}

std::size_t count(const std::vector<std::string>& lines, const std::string& untimed_line) {
    std::size_t n = 0;
    for (const std::string& line : untimed(lines)) n += line == untimed_line ? 1 : 0;
    return n;
}

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "sample-events-XXXXXX";
        const std::string base = ::testing::TempDir() + pattern;
        std::vector<char> dir(base.begin(), base.end());
        dir.push_back('\0');
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir.data();
        server_ = std::make_unique<XServer>(true);
    }

    void TearDown() override {
        if (HasFailure() && server_) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            server_->screenshot().save_png(std::string(test->name()) + ".png");
        }
        app_.stop();
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Starts Sample with these options, its standard output going to the trace file.
    void start(const std::vector<std::string>& options) {
        std::string command = "exec \"$0\"";
        for (const std::string& option : options) command += " " + option;
        command += " > \"$1\"";
        app_ = Child::spawn({"/bin/sh", "-c", command, SAMPLE_EXECUTABLE, trace_path()},
                            server_->display_name(), Output::Capture);
        const auto window = server_->wait_for_window("Lumora - Sample");
        ASSERT_TRUE(window) << server_->describe_windows() << "; the program said "
                            << app_.stderr_text();
        window_ = *window;
        origin_ = server_->geometry(window_);
        ASSERT_TRUE(eventually([&] { return server_->keyboard_goes_to(window_); }))
            << "the window did not get the keyboard";
    }

    std::string trace_path() const { return dir_ + "/trace"; }
    std::vector<std::string> trace() const {
        std::ifstream in(trace_path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits until the trace holds `n` of the line, and says so when it does not.
    void await(const std::string& untimed_line, std::size_t n = 1) {
        ASSERT_TRUE(eventually([&] { return count(trace(), untimed_line) >= n; }))
            << "no " << n << " x '" << untimed_line << "' in the trace:\n"
            << text(trace());
    }
    static std::string text(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& line : lines) out += line + "\n";
        return out;
    }

    void click(const PixelBox& b) {
        server_->click(origin_.x + b.x + b.w / 2, origin_.y + b.y + b.h / 2);
    }
    std::vector<std::uint32_t> main_window_pixels() {
        return server_->screenshot().region(origin_.x, origin_.y, origin_.width, origin_.height);
    }
    // The window's pixels once it is painted: blue, and the same on two looks in a row.
    std::vector<std::uint32_t> painted_pixels() {
        std::vector<std::uint32_t> last;
        const bool settled = eventually([&] {
            auto now = main_window_pixels();
            const bool same = !now.empty() && now == last && (now.front() & 0xFFFFFF) == 0x0000FF;
            last = std::move(now);
            return same;
        });
        EXPECT_TRUE(settled) << "the window did not settle, painted blue";
        return last;
    }

    std::string dir_;
    std::unique_ptr<XServer> server_;
    Child app_;
    ::Window window_ = 0;
    XServer::Geometry origin_{};
};

TEST_F(RealWindow, TheTraceOfTheDemosIsTheHeadlessRuntimesLineForLine) {
    start({"--trace"});
    await("  shpBall.Top = 3780       (was 1560)");
    click(layout().box("optRed"));
    await("  frmSample.BackColor = 0x000000FF (was 0x00FF0000)");
    click(layout().box("cmdBall"));
    await("timBall_Timer", 2);
    click(layout().box("cmdBall"));
    await("  cmdBall.Caption = \"Start\" (was \"Stop\")");
    click(layout().box("chkBall"));
    await("  imgBall.Visible = True   (was False)");
    const PixelBox bar = layout().box("hsbPick");
    server_->click(origin_.x + bar.x + bar.w - bar.h / 2, origin_.y + bar.y + bar.h / 2);
    await("  lblPick.Caption = \" 1\"   (was \"0\")");
    click(layout().box("cmdBeep"));
    await("cmdBeep_Click");
    click(layout().box("txtBox"));
    server_->type("hi");
    await("txtBox_Change (no handler)", 2);

    // The same session on the headless runtime, with as many ticks as the real one had.
    const auto real = trace();
    const auto ticks = static_cast<long long>(count(real, "timBall_Timer"));
    forms::headless::Session s(sample::project());
    Lines headless;
    s.runtime().add_observer(headless);
    ASSERT_TRUE(s.start());
    s.click("optRed");
    s.click("cmdBall");
    s.advance(100 * ticks);
    s.click("cmdBall");
    s.click("chkBall");
    s.scroll("hsbPick", forms::ScrollAction::LineRight);
    s.click("cmdBeep");
    s.type("txtBox", "h");
    s.type("txtBox", "hi");
    EXPECT_EQ(untimed(real), untimed(headless.text)) << text(real);
}

TEST_F(RealWindow, TheJsonTraceIsOneObjectALine) {
    start({"--trace=json"});
    ASSERT_TRUE(eventually([&] { return trace().size() >= 12; })) << text(trace());
    click(layout().box("cmdBeep"));
    ASSERT_TRUE(eventually([&] {
        const auto lines = trace();
        return !lines.empty() &&
               lines.back().find("\"handler\":\"cmdBeep_Click\"") != std::string::npos &&
               lines.back().find("\"what\":\"end\"") != std::string::npos;
    })) << text(trace());
    for (const std::string& line : trace()) {
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_EQ(line.back(), '}') << line;
        EXPECT_NE(line.find("\"time\":"), std::string::npos) << line;
    }
}

TEST_F(RealWindow, AReaderThatGoesAwayEndsTheTraceNotTheProgram) {
    // The trace into a pipe whose reader has ended: the first line finds it closed.
    app_ = Child::spawn({"/bin/sh", "-c", "exec \"$0\" --trace | true", SAMPLE_EXECUTABLE},
                        server_->display_name(), Output::Capture);
    const auto window = server_->wait_for_window("Lumora - Sample");
    ASSERT_TRUE(window) << app_.stderr_text();
    origin_ = server_->geometry(*window);
    ASSERT_TRUE(eventually([&] {
        return app_.stderr_text().find("Sample: the trace stops: Broken pipe") != std::string::npos;
    })) << app_.stderr_text();
    click(layout().box("cmdBall"));  // the program goes on: the ball moves
    const auto before = main_window_pixels();
    ASSERT_TRUE(eventually([&] { return main_window_pixels() != before; }));
    EXPECT_TRUE(app_.running());
}

TEST_F(RealWindow, TheEventsWindowOpensBesideAndLeavesTheProgramsWindowAsItIs) {
    // Without the log's window first: the pixels to compare with.
    start({});
    const auto alone = painted_pixels();
    app_.stop();
    ASSERT_TRUE(eventually([&] { return !server_->find_window("Lumora - Sample"); }));

    start({"--events"});
    const auto events = server_->wait_for_window("Lumora - Sample: Events");
    ASSERT_TRUE(events) << server_->describe_windows();
    std::vector<std::uint32_t> beside;
    EXPECT_TRUE(eventually([&] {
        beside = main_window_pixels();
        return beside == alone;
    })) << "the program's window differs with the events window open";
    EXPECT_EQ(server_->window_class(*events), server_->window_class(window_));

    // Closing the log's window leaves the program running.
    server_->request_close(*events);
    ASSERT_TRUE(eventually([&] { return !server_->find_window("Lumora - Sample: Events"); }));
    click(layout().box("optRed"));
    EXPECT_TRUE(eventually([&] { return main_window_pixels() != alone; }));
    EXPECT_TRUE(app_.running());
}

}  // namespace
