/*
 * Lists the event log as it grows without paying for a redraw at each event. `logged` only puts
 * the entry in `list_` and arms a timer; when that fires, `follow` takes the gathered changes and
 * applies them to the list box in one go, while the buttons change `list_` and call `follow` at
 * once. Messages reach the object through the pointer that `procedure` stores at creation, so the
 * object must outlive its window, which the destructor sees to. Once the window is destroyed its
 * handles are null, and `logged`, `show` and `dialog_message` do nothing.
 */
#include "events_window.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "conversions.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kClass[] = L"FormsEventsWindow";
// In pixels at 96 DPI, scaled to the window's.
constexpr int kWidth = 640;
constexpr int kHeight = 420;
constexpr int kGap = 8;  // around the controls, and between the two windows
constexpr int kButtonHeight = 26;
constexpr int kButtonWidth = 80;
constexpr int kCheckWidth = 140;
constexpr int kListId = 1;
constexpr int kPauseId = 2;
constexpr int kClearId = 3;
constexpr int kTimerEventsId = 4;
constexpr UINT_PTR kSyncTimer = 1;
// The list follows the log soon after a quiet spell (a click shows at once), and then this
// often at most: live to a reader, and the list is not redrawn for each of the ball's ticks,
// which costs more than the ball itself.
constexpr auto kSoon = std::chrono::milliseconds(40);
constexpr auto kAtMostEvery = std::chrono::milliseconds(500);
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The object's pointer arrives with WM_NCCREATE, as the last argument of CreateWindowExW; earlier
// messages such as WM_GETMINMAXINFO find none and get the default handling. From then on messages
// go to the object even while its constructor is still inside CreateWindowExW, when `window_` is
// null.
LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (auto* events = reinterpret_cast<EventsWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        return events->message(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_class() {
    // A static's initializer runs once however many windows are made. A failed registration shows
    // later, as a failed CreateWindowExW, for which the constructor throws.
    static const bool registered = [] {
        WNDCLASSEXW events{};
        events.cbSize = sizeof events;
        events.lpfnWndProc = procedure;
        events.hInstance = GetModuleHandleW(nullptr);
        events.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        events.hIcon = LoadIconW(events.hInstance, MAKEINTRESOURCEW(1));
        events.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        events.lpszClassName = kClass;
        return RegisterClassExW(&events) != 0;
    }();
    (void)registered;
}

HWND child(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style, int id) {
    return CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

bool checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

EventsWindow::EventsWindow() {
    register_class();
    window_ = CreateWindowExW(0, kClass, L"Events", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWidth,
                              kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("cannot create the events window");
    dpi_ = GetDpiForWindow(window_);
    // Tab follows the order in which the controls are made: the list, Pause, Clear, Timer events.
    // They have no size until `lay_out` places them.
    list_box_ =
        child(window_, L"LISTBOX", L"Events",
              WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
              kListId);
    // A toggle: pressed while the list is paused.
    pause_ =
        child(window_, L"BUTTON", L"Pause", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, kPauseId);
    clear_ = child(window_, L"BUTTON", L"Clear", BS_PUSHBUTTON | WS_TABSTOP, kClearId);
    timer_events_ =
        child(window_, L"BUTTON", L"Timer events", BS_AUTOCHECKBOX | WS_TABSTOP, kTimerEventsId);
    // Folded at first: a line a second for the ball, each tick a click away.
    list_.set_timer_events(false);
    focused_ = list_box_;
    set_fonts();
    const auto scaled = [this](int pixels) { return MulDiv(pixels, static_cast<int>(dpi_), 96); };
    // The DPI is known only once the window exists, so it is made at its 96 DPI size and resized
    // here: at 144 DPI, 640 by 420 becomes 960 by 630.
    SetWindowPos(window_, nullptr, 0, 0, scaled(kWidth), scaled(kHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lay_out();
}

// DestroyWindow sends its messages to this object before it returns, while the members, the fonts
// among them, are still alive.
EventsWindow::~EventsWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

void EventsWindow::set_fonts() {
    // Made before the old ones go: the controls hold the old ones until they have the new.
    auto fonts = std::make_unique<FontCache>(1440.0 / dpi_);
    // A fixed-pitch face, so that the log's indentation and its columns line up.
    list_font_ = fonts->get(Font{.face = "Courier New", .size = 90000});
    HFONT buttons = fonts->get(Font{.face = "MS Sans Serif", .size = 82500});
    SendMessageW(list_box_, WM_SETFONT, reinterpret_cast<WPARAM>(list_font_), FALSE);
    for (HWND button : {pause_, clear_, timer_events_}) {
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttons), TRUE);
    }
    fonts_ = std::move(fonts);
    // The widest line, measured again in the new font.
    extent_ = 0;
    const auto count = SendMessageW(list_box_, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, which lands on the
        // string's own.
        std::wstring line(static_cast<std::size_t>(SendMessageW(list_box_, LB_GETTEXTLEN, i, 0)),
                          L'\0');
        SendMessageW(list_box_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        widen_to(line);
    }
    InvalidateRect(list_box_, nullptr, TRUE);
}

void EventsWindow::lay_out() {
    RECT client;
    GetClientRect(window_, &client);
    const auto scaled = [this](int pixels) { return MulDiv(pixels, static_cast<int>(dpi_), 96); };
    const int gap = scaled(kGap);
    const int height = scaled(kButtonHeight);
    // The buttons' row is measured from the bottom and the list takes what is left above it. At 96
    // DPI, a client area 380 high puts the row at 380 - 8 - 26 = 346 and makes the list 330 high,
    // with a gap of 8 above and below it. The limits keep sizes from going negative in a tiny
    // window.
    const int row = std::max(gap, static_cast<int>(client.bottom) - gap - height);
    MoveWindow(list_box_, gap, gap, std::max(0, static_cast<int>(client.right) - 2 * gap),
               std::max(0, row - 2 * gap), TRUE);
    MoveWindow(pause_, gap, row, scaled(kButtonWidth), height, TRUE);
    MoveWindow(clear_, gap + scaled(kButtonWidth + kGap), row, scaled(kButtonWidth), height, TRUE);
    MoveWindow(timer_events_, gap + 2 * scaled(kButtonWidth + kGap), row, scaled(kCheckWidth),
               height, TRUE);
}

void EventsWindow::logged(const LogEntry& entry) {
    // Closed: nothing more is listed or worded.
    if (window_ == nullptr) return;
    list_.logged(entry);
    if (sync_due_) return;
    sync_due_ = true;
    const auto now = std::chrono::steady_clock::now();
    // The later of the two times wins. After a long quiet spell the wait is 40 ms; if the last
    // sync was 100 ms ago, it is 400 ms. Entries that come in the meantime find `sync_due_` set
    // and share this timer.
    const auto at = std::max(now + kSoon, last_sync_ + kAtMostEvery);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count();
    SetTimer(window_, kSyncTimer, static_cast<UINT>(std::max<long long>(USER_TIMER_MINIMUM, wait)),
             nullptr);
}

void EventsWindow::widen_to(const std::wstring& line) {
    HDC dc = GetDC(list_box_);
    // A DC from GetDC starts with the system's font, not the list box's, so the font must be
    // selected for the width to be right, and the old one put back before the DC is released.
    HGDIOBJ was = SelectObject(dc, list_font_);
    SIZE size{};
    GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
    SelectObject(dc, was);
    ReleaseDC(list_box_, dc);
    // A little room after the widest line's last character.
    const int extent = size.cx + MulDiv(4, static_cast<int>(dpi_), 96);
    if (extent <= extent_) return;
    extent_ = extent;
    SendMessageW(list_box_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent_), 0);
}

// The list box takes the list's changes: lines gone from the top, and new or replaced ones from
// some line on, the box redrawn once for them all.
void EventsWindow::follow() {
    const EventList::Changes changes = list_.take_changes();
    if (!changes.any || list_box_ == nullptr) return;
    const auto& lines = list_.lines();
    SendMessageW(list_box_, WM_SETREDRAW, FALSE, 0);
    if (changes.reset) {
        SendMessageW(list_box_, LB_RESETCONTENT, 0, 0);
        SendMessageW(list_box_, LB_INITSTORAGE, lines.size(), lines.size() * 64);
        extent_ = 0;
        SendMessageW(list_box_, LB_SETHORIZONTALEXTENT, 0, 0);
    }
    // After a reset the count is 0, so the drops, the trim and the replacements below have nothing
    // to do, and lines are only appended.
    auto count = static_cast<std::size_t>(SendMessageW(list_box_, LB_GETCOUNT, 0, 0));
    for (std::size_t i = 0; i < changes.dropped && count > 0; ++i, --count) {
        SendMessageW(list_box_, LB_DELETESTRING, 0, 0);
    }
    for (; count > lines.size(); --count) SendMessageW(list_box_, LB_DELETESTRING, count - 1, 0);
    // A replaced line keeps the selection it had.
    const auto selected = SendMessageW(list_box_, LB_GETCURSEL, 0, 0);
    std::size_t at = changes.from;
    for (; at < count; ++at) {
        const std::wstring line = widen(lines[at]);
        SendMessageW(list_box_, LB_DELETESTRING, at, 0);
        SendMessageW(list_box_, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(line.c_str()));
        widen_to(line);
    }
    for (; at < lines.size(); ++at) {
        const std::wstring line = widen(lines[at]);
        SendMessageW(list_box_, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(line.c_str()));
        widen_to(line);
    }
    // Deleting the selected string clears the selection, so it is set again if it lay among the
    // replaced lines. `selected` was read after the drops, so its index still fits.
    if (selected != LB_ERR && static_cast<std::size_t>(selected) >= changes.from &&
        static_cast<std::size_t>(selected) < count) {
        SendMessageW(list_box_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    if (!list_.paused() && !lines.empty()) {
        SendMessageW(list_box_, LB_SETTOPINDEX, lines.size() - 1, 0);
    }
    SendMessageW(list_box_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_box_, nullptr, TRUE);
}

void EventsWindow::show(HWND main) {
    if (window_ == nullptr || IsWindowVisible(window_)) return;
    const int length = GetWindowTextLengthW(main);
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(main, title.data(), length + 1)));
    SetWindowTextW(window_, (title + L": Events").c_str());
    // To the right of the program's window, or else its left; on a screen too narrow for both,
    // at the right edge, behind the program's window.
    RECT beside;
    GetWindowRect(main, &beside);
    RECT own;
    GetWindowRect(window_, &own);
    const int width = own.right - own.left;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& screen = monitor.rcWork;
    const int gap = MulDiv(kGap, static_cast<int>(dpi_), 96);
    // On a work area from 0 to 1920, with a gap of 8 and a width of 640: a program's window ending
    // at 1000 puts this one at 1008; one from 700 to 1500 leaves no room on the right, so it goes
    // to 700 - 648 = 52; one from 300 to 1700 leaves room on neither side, so it goes to 1280.
    int left = screen.right - width;
    if (beside.right + gap + width <= screen.right) {
        left = beside.right + gap;
    } else if (beside.left - gap - width >= screen.left) {
        left = beside.left - gap - width;
    }
    const int top = std::max(beside.top, screen.top);
    // Placed after `main` in the Z order, so that the program's window covers it where they
    // overlap.
    SetWindowPos(window_, main, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    follow();
}

bool EventsWindow::dialog_message(MSG& message) {
    if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    // IsDialogMessageW dispatches what it handles, so after true the caller must not translate or
    // dispatch the message again.
    return IsDialogMessageW(window_, &message) != 0;
}

LRESULT EventsWindow::message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            if (wparam == kSyncTimer) {
                // A Windows timer repeats until killed, so this makes it fire once. Clearing
                // `sync_due_` lets the next entry arm it again, and `last_sync_` sets the earliest
                // time for that.
                KillTimer(hwnd, kSyncTimer);
                sync_due_ = false;
                last_sync_ = std::chrono::steady_clock::now();
                follow();
            }
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case kPauseId:
                    if (HIWORD(wparam) != BN_CLICKED) return 0;
                    // The button has already flipped its own check when BN_CLICKED arrives, so its
                    // state is read here instead of a flag being toggled.
                    list_.set_paused(checked(pause_));
                    break;
                case kClearId:
                    if (HIWORD(wparam) != BN_CLICKED) return 0;
                    list_.clear();
                    break;
                case kTimerEventsId:
                    if (HIWORD(wparam) != BN_CLICKED) return 0;
                    list_.set_timer_events(checked(timer_events_));
                    break;
                default:
                    return 0;
            }
            follow();
            return 0;
        case WM_SIZE:
            lay_out();
            return 0;
        case WM_ACTIVATE:
            // As a dialog box does: the keyboard goes back where it was.
            if (LOWORD(wparam) == WA_INACTIVE) {
                if (HWND focus = GetFocus(); focus != nullptr && IsChild(hwnd, focus)) {
                    focused_ = focus;
                }
            } else if (focused_ != nullptr) {
                SetFocus(focused_);
            }
            return 0;
        case WM_DPICHANGED: {
            // The new DPI must be stored first, as `set_fonts` and `lay_out` both compute from it.
            // The suggested rectangle is already scaled, so it is used as it is.
            dpi_ = HIWORD(wparam);
            set_fonts();
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            lay_out();
            return 0;
        }
        case WM_CLOSE:
            // Only this window goes; the program runs on.
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kSyncTimer);
            // The children are destroyed along with the window, right after this message. Null
            // handles keep later calls off them, and keep the destructor from destroying the
            // window a second time.
            window_ = list_box_ = pause_ = clear_ = timer_events_ = focused_ = nullptr;
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace forms::win32
