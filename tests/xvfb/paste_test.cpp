// Pastes into Sample's text box from an owner of the test's own, through the clipboard (Ctrl+V)
// and the primary selection (middle click): sizes far past what the box holds, exactly what it
// holds and one byte more, and owners that stall or break off.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "selection_client.h"
#include "x_server.h"

namespace {

using namespace xvfb;

constexpr std::size_t kCapacity = 64 * 1024;  // what the box holds, in bytes
constexpr std::size_t kMiB = 1024 * 1024;

// The text box and "Beep!" in client pixels; the box's vertical scroll bar along its right edge.
constexpr int kBoxX = 8, kBoxY = 264, kBoxW = 185, kBoxH = 73;
constexpr int kBeepX = 264, kBeepY = 288;
constexpr int kBarX = kBoxX + kBoxW - 2 - 8;

const std::string kEarlier = "Hello world";

// Lines of text with two- and three-byte characters, exactly `bytes` long.
std::string text_of(std::size_t bytes) {
    static const std::string kWords[] = {
        "Grüße ", "aus ", "der ", "Kiste: ", "3 € ", "± 2 ", "✓\n"};
    std::string text;
    text.reserve(bytes);
    for (std::size_t i = 0;; ++i) {
        const std::string& word = kWords[i % std::size(kWords)];
        if (text.size() + word.size() > bytes) break;
        text += word;
    }
    text.append(bytes - text.size(), 'x');
    return text;
}

class Paste : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<XServer>(true);
        app_ = Child::spawn({SAMPLE_EXECUTABLE}, server_->display_name(), Output::Capture);
        const auto window = server_->wait_for_window("Lumora - Sample");
        ASSERT_TRUE(window) << "no window (" << server_->describe_windows()
                            << "); the program said: " << app_.stderr_text();
        origin_ = server_->geometry(*window);
        owner_ = std::make_unique<SelectionOwner>(server_->display_name());
    }

    void TearDown() override {
        app_.stop();
        owner_.reset();
        server_.reset();
    }

    void click(int x, int y, int button = 1) {
        server_->click(origin_.x + x, origin_.y + y, button);
    }
    std::vector<std::uint32_t> scroll_bar() {
        return server_->screenshot().region(origin_.x + kBarX, origin_.y + kBoxY + 2, 1, kBoxH - 4);
    }

    // What the box holds: all of it selected, as it answers for the primary selection. An
    // empty primary selection of our own stands until the box has taken it over.
    std::string box_text() {
        owner_->offer("PRIMARY", "", Transfer::Whole);
        click(kBoxX + 20, kBoxY + 8);
        server_->key("ctrl+a");
        std::optional<std::string> text;
        const bool answered = eventually(
            [&] {
                text = read_selection(server_->display_name(), "PRIMARY", 2000ms);
                return text && !text->empty();
            },
            10000ms);
        server_->key("ctrl+End");
        return answered ? *text : "<no answer>";
    }

    // Empties the box and types the earlier contents into it.
    void start_with_earlier_text() {
        click(kBoxX + 20, kBoxY + 8);
        server_->key("ctrl+a");
        server_->key("Delete");
        server_->type(kEarlier);
        ASSERT_EQ(box_text(), kEarlier);
    }

    // "Beep!" still answers: the paste left the program taking clicks. (How fast is for the
    // benchmarks: a loaded machine makes any bound here fail.)
    void expect_beep_answers() {
        const int before = server_->bells();
        click(kBeepX, kBeepY);
        EXPECT_TRUE(eventually([&] { return server_->bells() > before; })) << "Beep! is deaf";
    }

    std::unique_ptr<XServer> server_;
    Child app_;
    XServer::Geometry origin_{};
    std::unique_ptr<SelectionOwner> owner_;
};

// Ctrl+V replaces the selected "Hello", or all of the text; a middle click puts its text after
// " world" (the click is below the only line).
enum class How { CtrlVOverHello, CtrlVOverAll, MiddleClickAtEnd };

TEST_F(Paste, ArrivesWholeWithinWhatTheBoxHoldsAndIsRefusedWithABeepBeyond) {
    constexpr std::size_t kFillsOverHello = kCapacity - 11 + 5;
    constexpr std::size_t kFillsAtEnd = kCapacity - 11;
    const struct Case {
        const char* name;
        How how;
        std::size_t bytes;
        Transfer transfer;
        bool arrives;
        const char* said = "";  // what the program tells of a paste that failed
    } cases[] = {
        {"1 MiB clipboard", How::CtrlVOverHello, kMiB, Transfer::Whole, false},
        {"8 MiB clipboard in parts", How::CtrlVOverHello, 8 * kMiB, Transfer::Parts, false},
        {"clipboard filling the box", How::CtrlVOverHello, kFillsOverHello, Transfer::Parts, true},
        {"clipboard one byte over", How::CtrlVOverHello, kFillsOverHello + 1, Transfer::Parts,
         false},
        {"clipboard of exactly what the box holds", How::CtrlVOverAll, kCapacity, Transfer::Whole,
         true},
        {"clipboard of exactly what the box holds in parts", How::CtrlVOverAll, kCapacity,
         Transfer::Parts, true},
        {"1 MiB primary in parts", How::MiddleClickAtEnd, kMiB, Transfer::Parts, false},
        {"8 MiB primary", How::MiddleClickAtEnd, 8 * kMiB, Transfer::Whole, false},
        {"primary filling the box", How::MiddleClickAtEnd, kFillsAtEnd, Transfer::Whole, true},
        {"primary one byte over", How::MiddleClickAtEnd, kFillsAtEnd + 1, Transfer::Parts, false},
        // Owners that misbehave: no answer, a text that stops half-way, more than announced.
        {"silent clipboard", How::CtrlVOverHello, 100, Transfer::Silent, false,
         "Sample: cannot paste: the selection's owner did not answer in time\n"},
        {"truncated primary", How::MiddleClickAtEnd, 32 * 1024, Transfer::Truncated, false,
         "Sample: cannot paste: the selection's owner stopped sending after 16384 bytes\n"},
        {"understated clipboard", How::CtrlVOverHello, kMiB, Transfer::Understated, false},
        {"numbers for text", How::CtrlVOverHello, 100, Transfer::NotText, false,
         "Sample: cannot paste: the selection's owner sent no text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_earlier_text();
        const auto one_line = scroll_bar();
        const std::string text = text_of(c.bytes);
        const int bells = server_->bells();
        if (c.how == How::CtrlVOverHello) {
            owner_->offer("CLIPBOARD", text, c.transfer);
            server_->key("Home");
            for (int i = 0; i < 5; ++i) server_->key("shift+Right");
            server_->key("ctrl+v");
        } else if (c.how == How::CtrlVOverAll) {
            owner_->offer("CLIPBOARD", text, c.transfer);
            server_->key("ctrl+a");
            server_->key("ctrl+v");
        } else {
            owner_->offer("PRIMARY", text, c.transfer);
            click(kBoxX + kBoxW - 40, kBoxY + kBoxH - 10, 2);
        }

        if (c.arrives) {
            ASSERT_TRUE(eventually([&] { return scroll_bar() != one_line; }, 30000ms))
                << "the paste did not arrive; " << server_->bells() - bells
                << " beeps; the program said: " << app_.stderr_text();
            EXPECT_EQ(server_->bells(), bells);
        } else {
            ASSERT_TRUE(eventually([&] { return server_->bells() > bells; }, 30000ms)) << "no beep";
        }
        ASSERT_TRUE(app_.running()) << app_.stderr_text();
        if (*c.said != '\0') {
            EXPECT_NE(app_.stderr_text().find(c.said), std::string::npos) << app_.stderr_text();
        }
        expect_beep_answers();

        const std::string expected = !c.arrives                     ? kEarlier
                                     : c.how == How::CtrlVOverHello ? text + " world"
                                     : c.how == How::CtrlVOverAll   ? text
                                                                    : kEarlier + text;
        const std::string held = box_text();
        EXPECT_EQ(held.size(), expected.size());
        EXPECT_TRUE(held == expected) << "the box holds something else";
        EXPECT_EQ(server_->bells(), bells + (c.arrives ? 1 : 2)) << "one beep, and Beep!'s";
        EXPECT_TRUE(app_.running());

        if (c.arrives) {  // full: a typed key is refused too
            const int full = server_->bells();
            server_->type("z");
            EXPECT_TRUE(eventually([&] { return server_->bells() > full; })) << "no beep";
            EXPECT_TRUE(box_text() == expected) << "the box took a key past what it holds";
            // But a key that replaces the selection takes no more room: the last character.
            server_->key("shift+Left");
            server_->type("z");
            std::size_t last = expected.size() - 1;
            while (last > 0 && (static_cast<unsigned char>(expected[last]) & 0xC0) == 0x80) --last;
            const std::string replaced = expected.substr(0, last) + "z";
            std::string now;
            EXPECT_TRUE(eventually([&] { return (now = box_text()) == replaced; }))
                << "the key over the selection was refused: the box ends in "
                << now.substr(now.size() - std::min<std::size_t>(now.size(), 8));
            EXPECT_EQ(server_->bells(), full + 1) << "a beep for a key that fits";
        }
    }
}

// What counts against what the box holds is the text as it goes in: an owner's NULs are dropped
// first, and Latin-1 from an owner that offers nothing else arrives as its characters.
TEST_F(Paste, TakesTheTextAsCleanedAndLatin1FromAnOwnerWithoutUtf8) {
    std::string with_nuls;  // 70,000 bytes, 35,000 once its NULs are dropped
    for (std::size_t i = 0; i < 35000; ++i) {
        with_nuls += static_cast<char>('a' + i % 26);
        with_nuls += '\0';
    }
    std::string cleaned;
    for (std::size_t i = 0; i < 35000; ++i) cleaned += static_cast<char>('a' + i % 26);
    const struct Case {
        const char* name;
        std::string offered;
        Transfer transfer;
        std::string arrives;
    } cases[] = {
        {"NULs in one piece", with_nuls, Transfer::Whole, cleaned},
        {"NULs in parts", with_nuls, Transfer::Parts, cleaned},
        {"malformed UTF-8", std::string("a\xFF") + "b\xE2\x82", Transfer::Whole,
         std::string("a\xEF\xBF\xBD") + "b\xEF\xBF\xBD"},
        {"Latin-1 only",
         "Gr\xFC\xDF"
         "e \xA9 \xBD",
         Transfer::Latin1Only, "Grüße © ½"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_earlier_text();
        const int bells = server_->bells();
        owner_->offer("CLIPBOARD", c.offered, c.transfer);
        server_->key("ctrl+a");
        server_->key("ctrl+v");
        std::string held;
        EXPECT_TRUE(eventually([&] { return (held = box_text()) == c.arrives; }, 30000ms))
            << "the box holds " << held.size() << " bytes: " << held.substr(0, 40)
            << "; the program said: " << app_.stderr_text();
        EXPECT_EQ(server_->bells(), bells) << "the paste was refused";
    }
}

// A paste still waiting on an owner that does not answer gives way to the user's next one.
TEST_F(Paste, ANewPasteTakesThePlaceOfOneStillWaiting) {
    start_with_earlier_text();
    const auto one_line = scroll_bar();
    const int bells = server_->bells();
    const std::string lines = "\n1\n2\n3\n4\n5\n6\n7\n8\n9";  // more than the box shows
    owner_->offer("CLIPBOARD", "never sent", Transfer::Silent);
    owner_->offer("PRIMARY", lines, Transfer::Whole);
    server_->key("ctrl+v");
    click(kBoxX + kBoxW - 40, kBoxY + kBoxH - 10, 2);
    ASSERT_TRUE(eventually([&] { return scroll_bar() != one_line; }))
        << "the second paste did not arrive; the program said: " << app_.stderr_text();
    EXPECT_EQ(box_text(), kEarlier + lines);
    EXPECT_EQ(server_->bells(), bells);
    EXPECT_TRUE(app_.running());
}

// An owner that keeps sending a little at a time, each part well within the wait for the next:
// the paste ends at its overall limit, with a beep and a message that says so.
TEST_F(Paste, AnOwnerThatTricklesForEverIsGivenUpAfterThirtySeconds) {
    start_with_earlier_text();
    const int bells = server_->bells();
    owner_->offer("CLIPBOARD", text_of(1000), Transfer::Trickling);
    server_->key("ctrl+a");
    const auto pasted = Clock::now();
    server_->key("ctrl+v");
    ASSERT_TRUE(eventually([&] { return server_->bells() > bells; }, 90000ms))
        << "the paste goes on; the program said: " << app_.stderr_text();
    EXPECT_GE(Clock::now() - pasted, 30s) << "given up before its time";
    const std::string said = app_.stderr_text();
    EXPECT_NE(
        said.find("Sample: cannot paste: the selection's owner was still sending after 30 s ("),
        std::string::npos)
        << said;
    EXPECT_EQ(said.find("stopped sending"), std::string::npos) << said;
    EXPECT_EQ(box_text(), kEarlier);
    expect_beep_answers();
}

}  // namespace
