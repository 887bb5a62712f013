// Sample with hooks on its own thread that say on standard output, a line each, what the window
// tests cannot see from another process (Wine sends an out-of-process WinEvent hook no location
// changes): every move of the window while it takes a DPI change, whether each control's font
// is a live font whenever a control is given one, the fonts' heights and the icons' sizes once
// the change is taken; and, asked by a registered message, ticks of a timer's earlier start
// posted again, to see that they are dropped.
//   dpi begin DPI fonts ID:HEIGHT,...  WM_DPICHANGED reaches the window
//   moved LEFT TOP RIGHT BOTTOM        the window moved or changed size
//   dead font ID                       a control's WM_GETFONT is no font (deleted)
//   dpi end DPI icons BIG SMALL fonts ID:HEIGHT,...  freed OLD of N   the change taken
//   stale COUNT ticks TICKS            COUNT old ticks posted: TICKS timer events came of them
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "forms/win32/start.h"
#include "project.h"

namespace {

HWND form_window = nullptr;
HHOOK before_hook = nullptr;
HHOOK after_hook = nullptr;
HHOOK message_hook = nullptr;
UINT stale_request = 0;  // the test asks for stale ticks
UINT stale_posted = 0;   // they were all taken from the queue before this one
bool in_dpi_change = false;
std::set<HFONT> fonts_before;
UINT_PTR first_timer_id = 0;  // of the first WM_TIMER the window took
long timer_events = 0;
long timer_events_at_request = 0;
WPARAM stale_count = 0;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool is_form(HWND hwnd) {
    if (form_window != nullptr) return hwnd == form_window;
    wchar_t name[32] = {};
    GetClassNameW(hwnd, name, 32);
    if (std::wstring(name) != L"FormsWindow" || GetParent(hwnd) != nullptr) return false;
    form_window = hwnd;
    return true;
}

std::vector<HWND> controls() {
    std::vector<HWND> found;
    if (form_window == nullptr) return found;
    EnumChildWindows(
        form_window,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HFONT font_of(HWND control) {
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

bool live_font(HFONT font) { return GetObjectType(font) == OBJ_FONT; }

void check_fonts() {
    for (HWND control : controls()) {
        const HFONT font = font_of(control);
        if (font != nullptr && !live_font(font)) {
            say("dead font " + std::to_string(GetDlgCtrlID(control)));
        }
    }
}

int icon_width(WPARAM which) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(form_window, WM_GETICON, which, 0));
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// Each control's font height in pixels, "ID:HEIGHT,...", "dead" for a deleted font.
std::string font_heights() {
    std::string fonts;
    for (HWND control : controls()) {
        const HFONT font = font_of(control);
        if (font == nullptr) continue;
        LOGFONTW look{};
        const bool live = GetObjectW(font, sizeof look, &look) == sizeof look;
        if (!fonts.empty()) fonts += ",";
        fonts += std::to_string(GetDlgCtrlID(control)) + ":" +
                 (live ? std::to_string(std::abs(look.lfHeight)) : std::string("dead"));
    }
    return fonts;
}

void dpi_taken(UINT dpi) {
    int freed = 0;
    for (HFONT old : fonts_before) freed += live_font(old) ? 0 : 1;
    say("dpi end " + std::to_string(dpi) + " icons " + std::to_string(icon_width(ICON_BIG)) + " " +
        std::to_string(icon_width(ICON_SMALL)) + " fonts " + font_heights() + " freed " +
        std::to_string(freed) + " of " + std::to_string(fonts_before.size()));
}

LRESULT CALLBACK before(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (sent->message == WM_DPICHANGED && is_form(sent->hwnd)) {
            in_dpi_change = true;
            fonts_before.clear();
            for (HWND control : controls()) {
                if (const HFONT font = font_of(control)) fonts_before.insert(font);
            }
            say("dpi begin " + std::to_string(HIWORD(sent->wParam)) + " fonts " + font_heights());
            check_fonts();
        } else if (sent->message == WM_SETFONT && in_dpi_change) {
            // The control is about to take its new font: every other still has a live one.
            check_fonts();
        } else if (sent->message == stale_request && stale_request != 0 && is_form(sent->hwnd)) {
            // Ticks of the timer's first start, as the system might still hold them queued.
            stale_count = sent->wParam;
            timer_events_at_request = timer_events;
            for (WPARAM i = 0; i < stale_count; ++i) {
                PostMessageW(sent->hwnd, WM_TIMER, first_timer_id, 0);
            }
            PostMessageW(sent->hwnd, stale_posted, 0, 0);
        }
    }
    return CallNextHookEx(before_hook, code, wparam, lparam);
}

LRESULT CALLBACK after(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
        if (sent->message == WM_WINDOWPOSCHANGED && is_form(sent->hwnd)) {
            const auto* place = reinterpret_cast<const WINDOWPOS*>(sent->lParam);
            if ((place->flags & SWP_NOMOVE) == 0 || (place->flags & SWP_NOSIZE) == 0) {
                RECT now;
                GetWindowRect(sent->hwnd, &now);
                say("moved " + std::to_string(now.left) + " " + std::to_string(now.top) + " " +
                    std::to_string(now.right) + " " + std::to_string(now.bottom));
            }
        } else if (sent->message == WM_DPICHANGED && is_form(sent->hwnd)) {
            in_dpi_change = false;
            dpi_taken(HIWORD(sent->wParam));
        }
    }
    return CallNextHookEx(after_hook, code, wparam, lparam);
}

LRESULT CALLBACK taken(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && wparam == PM_REMOVE) {
        const auto* message = reinterpret_cast<const MSG*>(lparam);
        if (message->message == WM_TIMER && is_form(message->hwnd) && first_timer_id == 0) {
            first_timer_id = message->wParam;
        } else if (message->message == stale_posted && stale_posted != 0) {
            say("stale " + std::to_string(stale_count) + " ticks " +
                std::to_string(timer_events - timer_events_at_request));
        }
    }
    return CallNextHookEx(message_hook, code, wparam, lparam);
}

// Counts the timer events the runtime raises.
class TimerEvents final : public forms::EventObserver {
  public:
    void logged(const forms::LogEntry& entry) override {
        if (entry.what == forms::LogEntry::What::EventRaised &&
            entry.event == forms::Event::Timer) {
            ++timer_events;
        }
    }
};

}  // namespace

int main() {
    stale_request = RegisterWindowMessageW(L"SampleWatched.stale");
    stale_posted = RegisterWindowMessageW(L"SampleWatched.stale-posted");
    const DWORD thread = GetCurrentThreadId();
    before_hook = SetWindowsHookExW(WH_CALLWNDPROC, before, nullptr, thread);
    after_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, after, nullptr, thread);
    message_hook = SetWindowsHookExW(WH_GETMESSAGE, taken, nullptr, thread);
    if (before_hook == nullptr || after_hook == nullptr || message_hook == nullptr) {
        std::fprintf(stderr, "SampleWatched: cannot hook the thread's messages\n");
        return 2;
    }
    static TimerEvents ticks;
    forms::win32::StartOptions options;
    options.observers.push_back(&ticks);
    forms::win32::start(sample::project(), options);
}
