// An X server that takes the connection and never answers it (a stopped one): the program gives
// up at its deadline with a message that names the display, and ends with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "x_server.h"

namespace {

using namespace xvfb;

TEST(StoppedDisplay, TheProgramEndsAtItsDeadlineWithItsMessageAndStatusOne) {
    const struct Case {
        const char* timeout;  // SAMPLE_DISPLAY_TIMEOUT; nullptr: not set
        const char* said;     // in "within ... s"
    } cases[] = {{"1", "1"}, {"0.5", "0.5"}, {"", "10"}, {nullptr, "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout ? c.timeout : "not set");
        XServer server(false);
        server.stop_answering();
        const auto started = Clock::now();
        Child app = Child::spawn({"env",
                                  c.timeout ? std::string("SAMPLE_DISPLAY_TIMEOUT=") + c.timeout
                                            : std::string("--unset=SAMPLE_DISPLAY_TIMEOUT"),
                                  SAMPLE_EXECUTABLE},
                                 server.display_name(), Output::Capture);
        // Generous: it bounds only a failing run, on a machine that may be loaded.
        const auto status = app.wait(60000ms);
        ASSERT_TRUE(status) << "the program still waits on the stopped server";
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(app.stderr_text(), "Sample: cannot open display " + server.display_name() +
                                         ": the server did not answer within " + c.said + " s\n");
        // It waited for the server as long as it was told to before it gave up.
        EXPECT_GE(took, std::stod(c.said));
    }
}

// Once the window is up the deadline is over: a server that stops then is waited for, and the
// program goes on when the server does.
TEST(StoppedDisplay, AServerStoppedOnceTheWindowIsUpIsWaitedFor) {
    XServer server(false);
    Child app = Child::spawn({"env", "SAMPLE_DISPLAY_TIMEOUT=0.5", SAMPLE_EXECUTABLE},
                             server.display_name(), Output::Capture);
    const auto window = server.wait_for_window("Lumora - Sample");
    ASSERT_TRUE(window) << "no window; the program said: " << app.stderr_text();
    server.stop_answering();
    // Three times the deadline. What is checked is that the program has not ended, which a
    // loaded machine can only delay, never bring about.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(app.running()) << "the program gave up on a server that stopped after start-up: "
                               << app.stderr_text();
    server.answer_again();
    server.request_close(*window);
    const auto status = app.wait(30000ms);
    ASSERT_TRUE(status) << "the program did not answer once the server went on";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << app.stderr_text();
}

// What FLTK itself says on its way out carries the program's name, as the program's own words do.
TEST(FltkMessages, AFontConfigurationWithoutFontsIsSaidUnderTheProgramsName) {
    std::string folder = (std::filesystem::temp_directory_path() / "fonts-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string config = folder + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    XServer server(false);
    Child app = Child::spawn({"env", "FONTCONFIG_FILE=" + config, SAMPLE_EXECUTABLE},
                             server.display_name(), Output::Capture);
    const auto status = app.wait(60000ms);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(status) << "the program still runs without fonts";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(app.stderr_text(),
              "Sample: Unable to find fonts. Check your FontConfig configuration.\n");
}

}  // namespace
