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

    // "Beep!" still answers at once: its bell within 100 ms of the click.
    void expect_beep_answers() {
        const int before = server_->bells();
        click(kBeepX, kBeepY);
        const auto clicked = Clock::now();
        EXPECT_TRUE(eventually([&] { return server_->bells() > before; }, 100ms))
            << "Beep! answered after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count()
            << " ms";
        EXPECT_TRUE(eventually([&] { return server_->bells() > before; }));
    }

    std::unique_ptr<XServer> server_;
    Child app_;
    XServer::Geometry origin_{};
    std::unique_ptr<SelectionOwner> owner_;
};

// Ctrl+V replaces the selected "Hello"; a middle click puts its text after " world" (the click is
// below the only line).
enum class How { CtrlVOverHello, MiddleClickAtEnd };

TEST_F(Paste, ArrivesWholeWithinWhatTheBoxHoldsAndIsRefusedWithABeepBeyond) {
    constexpr std::size_t kFillsOverHello = kCapacity - 11 + 5;
    constexpr std::size_t kFillsAtEnd = kCapacity - 11;
    const struct Case {
        const char* name;
        How how;
        std::size_t bytes;
        Transfer transfer;
        bool arrives;
    } cases[] = {
        {"1 MiB clipboard", How::CtrlVOverHello, kMiB, Transfer::Whole, false},
        {"8 MiB clipboard in parts", How::CtrlVOverHello, 8 * kMiB, Transfer::Parts, false},
        {"clipboard filling the box", How::CtrlVOverHello, kFillsOverHello, Transfer::Parts, true},
        {"clipboard one byte over", How::CtrlVOverHello, kFillsOverHello + 1, Transfer::Parts,
         false},
        {"1 MiB primary in parts", How::MiddleClickAtEnd, kMiB, Transfer::Parts, false},
        {"8 MiB primary", How::MiddleClickAtEnd, 8 * kMiB, Transfer::Whole, false},
        {"primary filling the box", How::MiddleClickAtEnd, kFillsAtEnd, Transfer::Whole, true},
        {"primary one byte over", How::MiddleClickAtEnd, kFillsAtEnd + 1, Transfer::Parts, false},
        // Owners that misbehave: no answer, a text that stops half-way, more than announced.
        {"silent clipboard", How::CtrlVOverHello, 100, Transfer::Silent, false},
        {"truncated primary", How::MiddleClickAtEnd, 32 * 1024, Transfer::Truncated, false},
        {"understated clipboard", How::CtrlVOverHello, kMiB, Transfer::Understated, false},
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
        expect_beep_answers();

        const std::string expected = !c.arrives                     ? kEarlier
                                     : c.how == How::CtrlVOverHello ? text + " world"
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
        }
    }
}

}  // namespace
