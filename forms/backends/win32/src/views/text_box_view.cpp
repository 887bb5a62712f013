// TextBox: a multi-line or single-line EDIT. Every edit is worked out before the control takes
// it (text_box_edit.h) and given to the runtime, which may refuse it (the 64 KiB rule): a
// refused text never reaches the control, so the control never lays out a paste it will not
// keep. What the control alone can foresee (undo) is checked once it is done.
#include <algorithm>
#include <optional>

#include "conversions.h"
#include "views/text_box_edit.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

// The text box's text as the runtime keeps it, with line breaks of one "\n"; the control's
// own has "\r\n".
std::string from_edit(const std::wstring& text) {
    std::wstring plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        plain.push_back(text[i]);
    }
    return narrow(plain);
}

std::wstring to_edit(const std::string& text) {
    const std::wstring wide = widen(text);
    std::wstring out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) out.push_back(L'\r');
        out.push_back(wide[i]);
    }
    return out;
}

std::wstring window_text(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

// The clipboard's text for a paste; nothing when it holds none or cannot be opened (the control
// could not open it either).
std::optional<std::wstring> clipboard_text(HWND owner) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Up to its end or its first null, as the control reads it.
            const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
            text.emplace(chars, std::find(chars, chars + limit, L'\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

class TextBoxView final : public View {
  public:
    using View::View;

    void update(Prop prop) override {
        if (prop == Prop::Text) return show_values();
        View::update(prop);
    }

    void show_values() override {
        // The text the user is typing is the control's to show, once the runtime has taken it.
        if (typing_) return;
        const std::wstring text = to_edit(control_.string(Prop::Text));
        if (window_text(hwnd_) == text) return;
        ++texts_shown_;
        ViewHost::Hush hush(host_);
        SetWindowTextW(hwnd_, text.c_str());
    }

  protected:
    void created() override {
        // The runtime holds the limit, in bytes of UTF-8; the control's own stays out of its way.
        SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    }

    Look look() const override {
        DWORD style = WS_TABSTOP;
        const bool multi = control_.boolean(Prop::MultiLine);
        const Integer bars = control_.integer(Prop::ScrollBars);
        if (multi) style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
        if (bars == 1 || bars == 3) style |= WS_HSCROLL;
        if (bars == 2 || bars == 3) style |= WS_VSCROLL;
        if (!multi || bars == 1 || bars == 3) style |= ES_AUTOHSCROLL;
        return {L"EDIT", style, WS_EX_CLIENTEDGE, {}};
    }

    std::optional<LRESULT> own_message(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (host_.quiet()) return std::nullopt;
        switch (message) {
            case WM_CHAR:
            case WM_KEYDOWN:
            case WM_PASTE:
            case WM_CUT:
            case WM_CLEAR:
            case WM_UNDO:
            case EM_UNDO:
            case EM_REPLACESEL:
            case WM_SETTEXT:
            case WM_CONTEXTMENU:
            case WM_IME_CHAR:
            case WM_IME_COMPOSITION:
            case WM_IME_ENDCOMPOSITION:
                return edit(message, wparam, lparam);
            default:
                return std::nullopt;
        }
    }

  private:
    LRESULT edit(UINT message, WPARAM wparam, LPARAM lparam) {
        DWORD start = 0, end = 0;
        SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const EditState state{window_text(hwnd_),
                              start,
                              end,
                              (GetWindowLongPtrW(hwnd_, GWL_STYLE) & ES_MULTILINE) != 0,
                              GetKeyState(VK_SHIFT) < 0,
                              GetKeyState(VK_CONTROL) < 0};
        HWND hwnd = hwnd_;
        const EditForecast forecast =
            forecast_edit(state, message, wparam, lparam, [hwnd] { return clipboard_text(hwnd); });
        switch (forecast.outcome) {
            case EditForecast::Outcome::Unchanged:
                return pass(message, wparam, lparam);
            case EditForecast::Outcome::Predicted: {
                const std::string wanted = from_edit(forecast.text);
                if (wanted == control_.string(Prop::Text)) break;
                const unsigned shown = texts_shown_;
                typing_ = true;
                runtime().user_type(control_, wanted);
                typing_ = false;
                if (host_.ended()) return 0;
                // Refused (the runtime has beeped), or a Change handler wrote another text,
                // which shows already: the control is left as it is.
                if (control_.string(Prop::Text) != wanted || texts_shown_ != shown) {
                    show_values();
                    return message == WM_SETTEXT ? FALSE : 0;
                }
                break;
            }
            case EditForecast::Outcome::Unknown:
                break;
        }
        const LRESULT result = pass(message, wparam, lparam);
        // Where the control did other than foreseen, what it did is checked.
        checked_after(start, end);
        return result;
    }

    // Gives the runtime what the control made of an edit; a refused text goes back, with the
    // selection as it was.
    void checked_after(DWORD start, DWORD end) {
        if (host_.ended()) return;
        const std::string text = from_edit(window_text(hwnd_));
        if (text == control_.string(Prop::Text)) return;
        runtime().user_type(control_, text);
        if (host_.ended() || control_.string(Prop::Text) == text) return;
        ViewHost::Hush hush(host_);
        SetWindowTextW(hwnd_, to_edit(control_.string(Prop::Text)).c_str());
        SendMessageW(hwnd_, EM_SETSEL, start, end);
        SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
    }

    bool typing_ = false;       // the runtime is taking the user's text
    unsigned texts_shown_ = 0;  // counts the texts the program put into the box
};

}  // namespace

std::unique_ptr<View> make_text_box_view(Control& control, ViewHost& host) {
    return std::make_unique<TextBoxView>(control, host);
}

}  // namespace forms::win32
