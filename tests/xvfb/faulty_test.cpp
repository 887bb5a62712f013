// A run-time error during the load: the program reports it in a message box and ends without
// ever showing its window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "x_server.h"

namespace {

using namespace xvfb;

TEST(FaultyDefinition, ReportsTheLoadErrorAndEndsWithoutShowingTheWindow) {
    // No window manager: every top-level window the program maps is seen as it is mapped.
    XServer server(false);
    Child app =
        Child::spawn({SAMPLE_FAULTY_EXECUTABLE, "load"}, server.display_name(), Output::Capture);
    const auto report = server.wait_for_window("Sample");
    ASSERT_TRUE(report) << "no report appeared; the program said: " << app.stderr_text();
    EXPECT_TRUE(app.running()) << "the program did not wait for the report to be read";

    // Only the report has been mapped, and it is still there to be named.
    const auto mapped = server.mapped_window_names();
    EXPECT_EQ(mapped, std::vector<std::string>{"Sample"});

    const std::string said = app.stderr_text();
    EXPECT_NE(said.find("Form_Load"), std::string::npos) << said;
    EXPECT_NE(said.find("verflow"), std::string::npos) << said;

    // Without a window manager the keyboard follows the pointer. FLTK maps the report, then
    // moves it to put its button under the pointer: the key waits until it is there.
    ASSERT_TRUE(eventually([&] { return server.keyboard_goes_to(*report); }))
        << "the report never came under the pointer";
    server.key("Return");
    const auto status = app.wait(15000ms);
    ASSERT_TRUE(status) << "the program did not end after the report";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_EQ(server.mapped_window_names().size(), 1u) << "another window was shown";
}

}  // namespace
