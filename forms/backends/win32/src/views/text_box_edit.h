// What a multi-line or single-line EDIT control's text becomes when it takes a message, worked
// out before it takes it, so that the runtime can refuse a text the control never lays out
// (Wine's edit control lays out one long line in time that grows with its square).
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace forms::win32 {

// The control as it is: its text in its own form (UTF-16, line breaks "\r\n"), its selection
// in UTF-16 units, and what the text depends on besides the message.
struct EditState {
    std::wstring text;
    std::size_t start = 0;
    std::size_t end = 0;
    bool multi_line = false;
    bool shift = false;
    bool control = false;
};

struct EditForecast {
    enum class Outcome {
        Unchanged,  // the message changes no text: the control takes it
        Predicted,  // the text becomes `text`: the runtime is asked first
        Unknown,    // the control's own behaviour decides (undo): checked once it is done
    };
    Outcome outcome = Outcome::Unchanged;
    std::wstring text;
};

// The clipboard's text, read when a paste asks for it; nothing when it holds none.
using ClipboardText = std::function<std::optional<std::wstring>()>;

EditForecast forecast_edit(const EditState& state, UINT message, WPARAM wparam, LPARAM lparam,
                           const ClipboardText& clipboard);

}  // namespace forms::win32
