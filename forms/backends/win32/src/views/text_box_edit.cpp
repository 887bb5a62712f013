#include "text_box_edit.h"

#include <algorithm>

namespace forms::win32 {

namespace {

using Outcome = EditForecast::Outcome;

EditForecast replaced(const EditState& state, std::wstring_view with) {
    const std::size_t size = state.text.size();
    const std::size_t from = std::min({state.start, state.end, size});
    const std::size_t to = std::min(std::max(state.start, state.end), size);
    if (from == to && with.empty()) return {};
    std::wstring text;
    text.reserve(size - (to - from) + with.size());
    text.append(state.text, 0, from);
    text.append(with);
    text.append(state.text, to, std::wstring::npos);
    return {Outcome::Predicted, std::move(text)};
}

bool has_selection(const EditState& state) {
    return std::min(state.start, state.text.size()) != std::min(state.end, state.text.size());
}

// Backspace and Delete without a selection take one character, or a whole line break.
EditForecast erased(const EditState& state, bool backwards) {
    if (has_selection(state)) return replaced(state, {});
    const std::size_t at = std::min(state.start, state.text.size());
    const std::wstring_view text = state.text;
    EditState one = state;
    if (backwards) {
        if (at == 0) return {};
        one.start = at >= 2 && text.substr(at - 2, 2) == L"\r\n" ? at - 2 : at - 1;
        one.end = at;
    } else {
        if (at == text.size()) return {};
        one.start = at;
        one.end = text.substr(at, 2) == L"\r\n" ? at + 2 : at + 1;
    }
    return replaced(one, {});
}

EditForecast pasted(const EditState& state, const ClipboardText& clipboard) {
    std::optional<std::wstring> text = clipboard ? clipboard() : std::nullopt;
    if (!text) return {};
    // A single-line control takes the first line of it.
    if (!state.multi_line) text->resize(std::min(text->find_first_of(L"\r\n"), text->size()));
    return replaced(state, *text);
}

EditForecast typed(const EditState& state, wchar_t c, const ClipboardText& clipboard) {
    switch (c) {
        case L'\b':
            return erased(state, true);
        case L'\r':
            // ES_WANTRETURN: Enter breaks the line; a single-line control's Enter is its own.
            if (state.multi_line) return replaced(state, L"\r\n");
            return {Outcome::Unknown, {}};
        case L'\t':
            if (state.multi_line) return replaced(state, L"\t");
            return {Outcome::Unknown, {}};
        case 0x16:  // Ctrl+V
            return pasted(state, clipboard);
        case 0x18:  // Ctrl+X
            return replaced(state, {});
        case 0x01:  // Ctrl+A selects, Ctrl+C copies
        case 0x03:
            return {};
        default:
            break;
    }
    // What another control character does (Ctrl+Z undoes) is the control's.
    if (c < L' ' || c == 0x7f) return {Outcome::Unknown, {}};
    return replaced(state, std::wstring_view(&c, 1));
}

}  // namespace

EditForecast forecast_edit(const EditState& state, UINT message, WPARAM wparam, LPARAM lparam,
                           const ClipboardText& clipboard) {
    switch (message) {
        case WM_CHAR:
        case WM_IME_CHAR:
            return typed(state, static_cast<wchar_t>(wparam), clipboard);
        case WM_KEYDOWN:
            // Delete, and Shift+Delete, which cuts what Delete would delete; Shift+Insert
            // pastes. Ctrl+Delete is the control's.
            if (wparam == VK_DELETE) {
                return state.control ? EditForecast{Outcome::Unknown, {}} : erased(state, false);
            }
            if (wparam == VK_INSERT && state.shift && !state.control) {
                return pasted(state, clipboard);
            }
            return {};
        case WM_PASTE:
            return pasted(state, clipboard);
        case WM_CUT:
        case WM_CLEAR:
            return replaced(state, {});
        case EM_REPLACESEL: {
            const auto* with = reinterpret_cast<const wchar_t*>(lparam);
            return replaced(state, with != nullptr ? std::wstring_view(with) : std::wstring_view());
        }
        case WM_SETTEXT: {
            const auto* with = reinterpret_cast<const wchar_t*>(lparam);
            std::wstring text = with != nullptr ? std::wstring(with) : std::wstring();
            if (text == state.text) return {};
            return {Outcome::Predicted, std::move(text)};
        }
        default:
            // Undo, the context menu's commands, a composition's result: only the control knows
            // what it makes of them.
            return {Outcome::Unknown, {}};
    }
}

}  // namespace forms::win32
