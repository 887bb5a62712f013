// What the text box's EDIT control is foreseen to make of each message that edits, worked out
// before the control takes it.
#include "views/text_box_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using forms::win32::EditForecast;
using forms::win32::EditState;
using forms::win32::forecast_edit;
using Outcome = EditForecast::Outcome;

struct Case {
    const char* what;
    EditState state;
    UINT message;
    WPARAM wparam;
    const wchar_t* with;  // the message's text (EM_REPLACESEL, WM_SETTEXT), or the clipboard's
    Outcome outcome;
    std::wstring text;
};

EditState at(std::wstring text, std::size_t start, std::size_t end, bool multi = true) {
    return {std::move(text), start, end, multi, false, false};
}

EditState with_keys(EditState state, bool shift, bool control) {
    state.shift = shift;
    state.control = control;
    return state;
}

TEST(TextBoxEdit, ForecastsWhatTheControlMakesOfEachMessage) {
    const Case cases[] = {
        {"a letter at the caret", at(L"ab", 1, 1), WM_CHAR, L'x', nullptr, Outcome::Predicted,
         L"axb"},
        {"a letter replaces the selection", at(L"abcd", 1, 3), WM_CHAR, L'x', nullptr,
         Outcome::Predicted, L"axd"},
        {"a selection given end first", at(L"abcd", 3, 1), WM_CHAR, L'x', nullptr,
         Outcome::Predicted, L"axd"},
        {"an input method's character", at(L"ab", 2, 2), WM_IME_CHAR, 0x3042, nullptr,
         Outcome::Predicted, L"ab\x3042"},
        {"Enter breaks the line", at(L"ab", 1, 1), WM_CHAR, L'\r', nullptr, Outcome::Predicted,
         L"a\r\nb"},
        {"Enter in a single line is the control's", at(L"ab", 1, 1, false), WM_CHAR, L'\r', nullptr,
         Outcome::Unknown, L""},
        {"Backspace takes a character", at(L"abc", 2, 2), WM_CHAR, L'\b', nullptr,
         Outcome::Predicted, L"ac"},
        {"Backspace takes a whole line break", at(L"a\r\nb", 3, 3), WM_CHAR, L'\b', nullptr,
         Outcome::Predicted, L"ab"},
        {"Backspace at the start", at(L"ab", 0, 0), WM_CHAR, L'\b', nullptr, Outcome::Unchanged,
         L""},
        {"Backspace takes the selection", at(L"abcd", 1, 3), WM_CHAR, L'\b', nullptr,
         Outcome::Predicted, L"ad"},
        {"Delete takes the next character", at(L"abc", 1, 1), WM_KEYDOWN, VK_DELETE, nullptr,
         Outcome::Predicted, L"ac"},
        {"Delete takes a whole line break", at(L"a\r\nb", 1, 1), WM_KEYDOWN, VK_DELETE, nullptr,
         Outcome::Predicted, L"ab"},
        {"Delete at the end", at(L"ab", 2, 2), WM_KEYDOWN, VK_DELETE, nullptr, Outcome::Unchanged,
         L""},
        {"Ctrl+Delete is the control's", with_keys(at(L"ab", 0, 0), false, true), WM_KEYDOWN,
         VK_DELETE, nullptr, Outcome::Unknown, L""},
        {"an arrow edits nothing", at(L"ab", 0, 0), WM_KEYDOWN, VK_RIGHT, nullptr,
         Outcome::Unchanged, L""},
        {"a paste replaces the selection", at(L"abcd", 1, 3), WM_PASTE, 0, L"x\r\ny",
         Outcome::Predicted, L"ax\r\nyd"},
        {"Ctrl+V pastes", at(L"ab", 2, 2), WM_CHAR, 0x16, L"cd", Outcome::Predicted, L"abcd"},
        {"Shift+Insert pastes", with_keys(at(L"ab", 0, 0), true, false), WM_KEYDOWN, VK_INSERT,
         L"cd", Outcome::Predicted, L"cdab"},
        {"a single line takes the first line of a paste", at(L"ab", 1, 1, false), WM_PASTE, 0,
         L"x\r\ny", Outcome::Predicted, L"axb"},
        {"a paste of nothing", at(L"abcd", 1, 3), WM_PASTE, 0, nullptr, Outcome::Unchanged, L""},
        {"a cut takes the selection", at(L"abcd", 1, 3), WM_CUT, 0, nullptr, Outcome::Predicted,
         L"ad"},
        {"Ctrl+X cuts", at(L"abcd", 0, 2), WM_CHAR, 0x18, nullptr, Outcome::Predicted, L"cd"},
        {"a cut without a selection", at(L"ab", 1, 1), WM_CUT, 0, nullptr, Outcome::Unchanged, L""},
        {"a clear takes the selection", at(L"abcd", 0, 4), WM_CLEAR, 0, nullptr, Outcome::Predicted,
         L""},
        {"a replaced selection", at(L"abcd", 1, 3), EM_REPLACESEL, TRUE, L"xyz", Outcome::Predicted,
         L"axyzd"},
        {"a new text", at(L"ab", 0, 0), WM_SETTEXT, 0, L"cd", Outcome::Predicted, L"cd"},
        {"the same text again", at(L"ab", 0, 0), WM_SETTEXT, 0, L"ab", Outcome::Unchanged, L""},
        {"Ctrl+A selects", at(L"ab", 0, 0), WM_CHAR, 0x01, nullptr, Outcome::Unchanged, L""},
        // The control's own history: only it knows what an undo gives back.
        {"undo", at(L"ab", 2, 2), WM_UNDO, 0, nullptr, Outcome::Unknown, L""},
        {"Ctrl+Z", at(L"ab", 2, 2), WM_CHAR, 0x1a, nullptr, Outcome::Unknown, L""},
        {"EM_UNDO", at(L"ab", 2, 2), EM_UNDO, 0, nullptr, Outcome::Unknown, L""},
        {"the context menu", at(L"ab", 2, 2), WM_CONTEXTMENU, 0, nullptr, Outcome::Unknown, L""},
        {"a composition's result", at(L"ab", 2, 2), WM_IME_COMPOSITION, 0, nullptr,
         Outcome::Unknown, L""},
        {"a selection past the end", at(L"ab", 5, 9), WM_CHAR, L'x', nullptr, Outcome::Predicted,
         L"abx"},
    };
    for (const Case& c : cases) {
        bool read = false;
        const auto clipboard = [&]() -> std::optional<std::wstring> {
            read = true;
            if (c.with == nullptr) return std::nullopt;
            return std::wstring(c.with);
        };
        const bool message_text = c.message == EM_REPLACESEL || c.message == WM_SETTEXT;
        const EditForecast got =
            forecast_edit(c.state, c.message, c.wparam,
                          message_text ? reinterpret_cast<LPARAM>(c.with) : 0, clipboard);
        EXPECT_EQ(got.outcome, c.outcome) << c.what;
        if (c.outcome == Outcome::Predicted) {
            EXPECT_EQ(got.text, c.text) << c.what;
        }
        // The clipboard is read for a paste alone.
        const bool pastes = c.message == WM_PASTE || (c.message == WM_CHAR && c.wparam == 0x16) ||
                            (c.message == WM_KEYDOWN && c.wparam == VK_INSERT);
        EXPECT_EQ(read, pastes) << c.what;
    }
}

// A paste of a megabyte is foreseen in one pass: no quadratic work on one long line.
TEST(TextBoxEdit, ForecastsAMegabyteOnOneLine) {
    const std::wstring megabyte(1024 * 1024, L'a');
    const EditForecast got = forecast_edit(at(L"ok", 2, 2), WM_PASTE, 0, 0,
                                           [&] { return std::optional<std::wstring>(megabyte); });
    ASSERT_EQ(got.outcome, Outcome::Predicted);
    EXPECT_EQ(got.text.size(), megabyte.size() + 2);
    EXPECT_EQ(got.text.substr(0, 3), L"oka");
}

}  // namespace
