// What the real window's text box takes from the keyboard, and which fonts the window draws
// with, told by SampleEcho (Sample that reports its fonts and its text box's text).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "x_server.h"

namespace {

using namespace xvfb;

// The text box, from the form definition's twips at the test display's 15 twips to a pixel.
constexpr int kTextX = 120 / 15 + 2775 / 15 / 2;
constexpr int kTextY = 3960 / 15 + 1095 / 15 / 2;

// Keys beyond the test display's US layout, each given a key of its own.
const std::vector<std::string> kExtraKeys = {"Multi_key",    "dead_acute", "Cyrillic_zhe",
                                             "Greek_lambda", "U4E2D",      "EuroSign"};

// Keys of the user's compose table (not of the small table FLTK opens the display with), a
// dead key, and plain non-Latin keys.
const std::vector<std::string> kTyped = {"a",     "Multi_key",  "e", "equal",        "dead_acute",
                                         "e",     "dead_acute", "w", "Cyrillic_zhe", "Greek_lambda",
                                         "U4E2D", "EuroSign"};
const std::string kExpected = "a€éẃжλ中€";

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

class Typing : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<XServer>(true);
        server_->map_keys(kExtraKeys);
    }

    // Starts SampleEcho in a UTF-8 locale, with more environment when given.
    Child start(const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(SAMPLE_ECHO_EXECUTABLE);
        return Child::spawn(argv, server_->display_name(), Output::Capture);
    }

    std::optional<XServer::Geometry> window_of(Child& app) {
        const auto window = server_->wait_for_window("Lumora - Sample");
        if (!window) {
            ADD_FAILURE() << "no window; the program said: " << app.stderr_text();
            return std::nullopt;
        }
        return server_->geometry(*window);
    }

    static std::string last_text(Child& app) {
        const auto texts = lines_starting(app.stderr_text(), "text ");
        return texts.empty() ? "" : texts.back();
    }

    std::unique_ptr<XServer> server_;
};

TEST_F(Typing, ComposeSequencesDeadKeysAndNonLatinKeysArriveAsTheirCharacters) {
    Child app = start();
    const auto origin = window_of(app);
    ASSERT_TRUE(origin);
    // Settled first: the window is up and idle before the text box is used.
    ASSERT_TRUE(eventually([&] { return !lines_starting(app.stderr_text(), "font ").empty(); }));
    server_->click(origin->x + kTextX, origin->y + kTextY);
    server_->keys(kTyped);
    EXPECT_TRUE(eventually([&] { return last_text(app) == kExpected; }))
        << "the text box holds \"" << last_text(app) << "\"";
}

TEST_F(Typing, TheKeyboardAloneReachesTheTextBoxWithEveryComposeSequence) {
    server_->move(0, 0);  // the pointer nowhere near the text box
    Child app = start();
    ASSERT_TRUE(window_of(app));
    ASSERT_TRUE(eventually([&] { return !lines_starting(app.stderr_text(), "font ").empty(); }));
    // From optBlue, the colour group's one stop, past "Beep!" to the text box.
    server_->keys({"Tab", "Tab"});
    server_->keys(kTyped);
    EXPECT_TRUE(eventually([&] { return last_text(app) == kExpected; }))
        << "the text box holds \"" << last_text(app) << "\"";
}

TEST_F(Typing, KeysTypedTheMomentTheWindowMapsAllArriveInOrder) {
    Child app = start();
    const auto origin = window_of(app);
    ASSERT_TRUE(origin);
    // No waiting for the first paint: the click and the keys queue up behind it, and behind
    // the opening of the user's input method that the click sets off.
    server_->click(origin->x + kTextX, origin->y + kTextY);
    server_->keys(kTyped);
    server_->keys({"x", "y", "z"});
    EXPECT_TRUE(eventually([&] { return last_text(app) == kExpected + "xyz"; }))
        << "the text box holds \"" << last_text(app) << "\"";
}

// The window loses the keyboard to another and gets it back, twice: FLTK makes a new input
// context each time it comes back, and the user's input method must take its place again, so
// that compose sequences and dead keys still compose, each once.
TEST_F(Typing, ComposeSequencesStillComposeAfterTheWindowGetsTheKeyboardBack) {
    Child app = start();
    const auto origin = window_of(app);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(eventually([&] { return !lines_starting(app.stderr_text(), "font ").empty(); }));
    const auto window = server_->find_window("Lumora - Sample");
    ASSERT_TRUE(window);
    server_->click(origin->x + kTextX, origin->y + kTextY);
    server_->keys(kTyped);
    ASSERT_TRUE(eventually([&] { return last_text(app) == kExpected; }))
        << "the text box holds \"" << last_text(app) << "\"";

    Display* display = server_->display();
    const ::Window other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 500, 500, 50, 50, 0, 0, 0);
    XStoreName(display, other, "other");
    XMapWindow(display, other);
    XSync(display, False);
    std::string expected = kExpected;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(server_->wait_for_window("other"));
        const auto there = server_->geometry(other);
        server_->click(there.x + there.width / 2, there.y + there.height / 2);
        ASSERT_TRUE(eventually([&] { return !server_->keyboard_goes_to(*window); }))
            << "the other window did not take the keyboard";
        server_->click(origin->x + kTextX, origin->y + kTextY);
        ASSERT_TRUE(eventually([&] { return server_->keyboard_goes_to(*window); }));
        server_->key("ctrl+End");
        server_->keys(kTyped);
        expected += kExpected;
        EXPECT_TRUE(eventually([&] { return last_text(app) == expected; }))
            << "the text box holds \"" << last_text(app) << "\"";
    }
    XDestroyWindow(display, other);
    XSync(display, False);
}

// An ordinary user's start parses the compose table once and leaves it in the user's cache
// directory, private to them; the next start reads it back rather than parsing again (the file
// stays as it was: Xlib replaces a cache it refuses) and every sequence still composes.
TEST_F(Typing, AnOrdinaryUsersNextStartComposesFromTheCachedTable) {
    namespace fs = std::filesystem;
    std::string home_template = (fs::temp_directory_path() / "typing-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home_template.data()), nullptr);
    const fs::path home = home_template;
    struct Removed {
        fs::path path;
        ~Removed() { fs::remove_all(path); }
    } removed{home};
    const fs::path cache = home / "cache";
    // Xlib keeps no cache for the superuser: the program then runs as nobody.
    std::vector<std::string> environment = {"HOME=" + home.string(),
                                            "XDG_CACHE_HOME=" + cache.string()};
    uid_t user = ::geteuid();
    if (user == 0) {
        user = 65534;
        ASSERT_EQ(::chown(home.c_str(), user, user), 0);
        environment.insert(environment.end(),
                           {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const auto cached_files = [&] {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(cache, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file()) files.push_back(it->path());
        }
        return files;
    };

    struct stat written {};
    {
        Child first = start(environment);
        ASSERT_TRUE(window_of(first));
        ASSERT_TRUE(eventually([&] { return cached_files().size() == 1; }))
            << "nothing cached; the program said: " << first.stderr_text();
        // Written whole once the table is parsed: its size stands still.
        ASSERT_TRUE(eventually([&] {
            struct stat now {};
            const bool same = ::stat(cached_files().front().c_str(), &now) == 0 &&
                              now.st_size > 0 && now.st_size == written.st_size;
            written = now;
            return same;
        }));
        struct stat folder {};
        ASSERT_EQ(::stat(cached_files().front().parent_path().c_str(), &folder), 0);
        EXPECT_EQ(written.st_uid, user);
        EXPECT_EQ(written.st_mode & 0777, 0600u);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }

    Child next = start(environment);
    const auto origin = window_of(next);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(eventually([&] { return !lines_starting(next.stderr_text(), "font ").empty(); }));
    server_->click(origin->x + kTextX, origin->y + kTextY);
    server_->keys(kTyped);
    EXPECT_TRUE(eventually([&] { return last_text(next) == kExpected; }))
        << "the text box holds \"" << last_text(next) << "\"";
    const auto files = cached_files();
    ASSERT_EQ(files.size(), 1u);
    struct stat read_back {};
    ASSERT_EQ(::stat(files.front().c_str(), &read_back), 0);
    EXPECT_EQ(read_back.st_ino, written.st_ino);
    EXPECT_EQ(read_back.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    EXPECT_EQ(read_back.st_mtim.tv_sec, written.st_mtim.tv_sec);
}

// Selecting and moving in the text leaves it as it is, and raises no Change: only the keys that
// change the text do, once each.
TEST_F(Typing, TheTextBoxChangesOnlyWhenItsTextDoes) {
    Child app = start();
    const auto origin = window_of(app);
    ASSERT_TRUE(origin);
    ASSERT_TRUE(eventually([&] { return !lines_starting(app.stderr_text(), "font ").empty(); }));
    server_->click(origin->x + kTextX, origin->y + kTextY);
    server_->keys({"a", "b", "c"});
    ASSERT_TRUE(eventually([&] { return last_text(app) == "abc"; }))
        << "the text box holds \"" << last_text(app) << "\"";
    server_->key("ctrl+a");
    server_->click(origin->x + kTextX, origin->y + kTextY);  // deselects
    server_->keys({"shift+Left", "shift+Home", "Left", "shift+End", "End"});
    server_->keys({"d"});
    ASSERT_TRUE(eventually([&] { return last_text(app) == "abcd"; }))
        << "the text box holds \"" << last_text(app) << "\"";
    EXPECT_EQ(lines_starting(app.stderr_text(), "text "),
              (std::vector<std::string>{"a", "ab", "abc", "abcd"}));
}

// The fonts are the faces, sizes and weights that fontconfig's own configuration of this
// machine gives for the definition's fonts, drawn the same way.
TEST_F(Typing, TheWindowDrawsWithTheFacesTheSystemConfigurationGives) {
    Child app = start();
    ASSERT_TRUE(window_of(app));
    ASSERT_TRUE(eventually([&] { return !lines_starting(app.stderr_text(), "font ").empty(); }));
    auto fonts = lines_starting(app.stderr_text(), "font ");
    std::sort(fonts.begin(), fonts.end());
    app.stop();

    // FLTK's face names carry the style: ' ' regular, 'B' bold.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {" DejaVu Sans 13 ", "/DejaVuSans.ttf "},
        {" DejaVu Sans 16 ", "/DejaVuSans.ttf "},
        {"BDejaVu Sans 13 ", "/DejaVuSans-Bold.ttf "},
        {"BLiberation Sans 16 ", "/LiberationSans-Bold.ttf "}};
    ASSERT_EQ(fonts.size(), expected.size()) << app.stderr_text();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(fonts[i].starts_with(expected[i].first)) << fonts[i];
        EXPECT_NE(fonts[i].find(expected[i].second), std::string::npos) << fonts[i];
    }

    // Told to use the system's configuration file, fontconfig reads all of it.
    Child system = start({"FONTCONFIG_FILE=/etc/fonts/fonts.conf"});
    ASSERT_TRUE(window_of(system));
    ASSERT_TRUE(eventually([&] { return !lines_starting(system.stderr_text(), "font ").empty(); }));
    auto system_fonts = lines_starting(system.stderr_text(), "font ");
    std::sort(system_fonts.begin(), system_fonts.end());
    EXPECT_EQ(system_fonts, fonts);
}

}  // namespace
