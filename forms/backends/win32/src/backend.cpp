#include "backend.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "conversions.h"
#include "events_window.h"
#include "forms/placement.h"
#include "forms/win32/start.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"FormsWindow";
// A fixed-size window: no sizing border, no maximise box.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;

LRESULT CALLBACK form_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        return backend->form_message(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The program's icon: the executable's first icon group, at the size the system asks for.
HICON program_icon(int metric_x, int metric_y, UINT dpi) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetricsForDpi(metric_x, dpi),
                                         GetSystemMetricsForDpi(metric_y, dpi), LR_DEFAULTCOLOR));
}

void register_form_class() {
    static const bool registered = [] {
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = form_procedure;
        form.hInstance = GetModuleHandleW(nullptr);
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.hIcon = LoadIconW(form.hInstance, MAKEINTRESOURCEW(1));
        form.lpszClassName = kFormClass;
        return RegisterClassExW(&form) != 0;
    }();
    (void)registered;
}

}  // namespace

// Wine counts the CPU time in 10 ms steps.
void phase(const char* step) {
    static const bool on = std::getenv("FORMS_PHASES") != nullptr;
    if (!on) return;
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](FILETIME time) {  // of 100 ns
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
    };
    std::fprintf(stderr, "phase %-16s %8.2f ms, CPU %6.1f ms\n", step,
                 (ticks(now) - ticks(created)) / 1e4, (ticks(kernel) + ticks(user)) / 1e4);
}

Win32Backend::Win32Backend(std::string title)
    : title_(std::move(title)),
      dpi_(GetDpiForSystem()),
      fonts_(std::make_unique<FontCache>(twips_per_pixel())) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    register_form_class();
    phase("backend");
}

Win32Backend::~Win32Backend() {
    if (form_ != nullptr) DestroyWindow(form_);
    views_.clear();
    fonts_.reset();
    for (auto& [colour, brush] : brushes_) DeleteObject(brush);
}

// Twips are 1/1440 inch.
double Win32Backend::twips_per_pixel() const { return 1440.0 / dpi_; }

HFONT Win32Backend::font(const Font& font) { return fonts_->get(font); }

HBRUSH Win32Backend::brush(COLORREF colour) {
    auto found = brushes_.find(colour);
    if (found == brushes_.end()) found = brushes_.emplace(colour, CreateSolidBrush(colour)).first;
    return found->second;
}

View* Win32Backend::view_of(const Control& control) const {
    const auto found = views_.find(&control);
    return found == views_.end() ? nullptr : found->second.get();
}

View* Win32Backend::view_at(HWND hwnd) const {
    const auto found = by_window_.find(hwnd);
    return found == by_window_.end() ? nullptr : found->second;
}

void Win32Backend::window_created(Window& window) {
    window_ = &window;
    Control& root = window.root();
    form_ = CreateWindowExW(kFormExStyle, kFormClass, caption_of(root).c_str(), kFormStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    if (form_ == nullptr) throw std::runtime_error("cannot create the window");
    phase("window");
    // The window's own DPI, which per-monitor awareness may make other than the system's.
    dpi_ = GetDpiForWindow(form_);
    fonts_ = std::make_unique<FontCache>(twips_per_pixel());
    for (const auto& control : window.controls()) {
        std::unique_ptr<View> view = make_view(*control, *this);
        if (!view) continue;
        const View* container = view_of(*control->container());
        view->create(container != nullptr ? container->hwnd() : form_);
        by_window_[view->hwnd()] = view.get();
        views_[control.get()] = std::move(view);
    }
    phase("controls");
    place_form();
    cascade();
    order_all_windows();
    for (const auto& [control, view] : views_) view->show_values();
    for (const auto& [timer, interval] : pending_timers_) start_timer(*timer, interval);
    pending_timers_.clear();
    phase("placed, values");
    set_icons();
    phase("icons");
    accessibility_ = std::make_unique<Accessibility>(window, form_, [this](const Control& control) {
        const View* view = view_of(control);
        return view != nullptr ? view->hwnd() : HWND{};
    });
    phase("accessibility");
}

std::optional<LRESULT> Win32Backend::accessible_object(const Control& control, HWND hwnd,
                                                       WPARAM wparam, LPARAM lparam) {
    if (!accessibility_) return std::nullopt;
    return accessibility_->object_for(control, hwnd, wparam, lparam);
}

// The icons at the sizes of the window's DPI; the ones they replace were ours.
void Win32Backend::set_icons() {
    const auto set = [this](WPARAM which, HICON icon) {
        const auto old = reinterpret_cast<HICON>(
            SendMessageW(form_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon)));
        if (old != nullptr) DestroyIcon(old);
    };
    set(ICON_BIG, program_icon(SM_CXICON, SM_CYICON, dpi_));
    set(ICON_SMALL, program_icon(SM_CXSMICON, SM_CYSMICON, dpi_));
}

void Win32Backend::place_form() {
    const Control& root = window_->root();
    const double scale = twips_per_pixel();
    const PixelRect client = local_pixel_bounds(root, scale);
    RECT outer{0, 0, std::max(0, client.width), std::max(0, client.height)};
    AdjustWindowRectExForDpi(&outer, kFormStyle, FALSE, kFormExStyle, dpi_);
    const int left = twips_to_pixels(stored_number(root, Prop::ClientLeft), scale);
    const int top = twips_to_pixels(stored_number(root, Prop::ClientTop), scale);
    SetWindowPos(form_, nullptr, left, top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A second copy opens below and to the right of the first, one caption's height on, as Windows
// cascades windows, rather than exactly over it.
void Win32Backend::cascade() {
    RECT place;
    GetWindowRect(form_, &place);
    const int step = GetSystemMetricsForDpi(SM_CYCAPTION, dpi_) +
                     GetSystemMetricsForDpi(SM_CYFRAME, dpi_) +
                     GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi_);
    const auto taken = [this](const RECT& at) {
        for (HWND other = FindWindowExW(nullptr, nullptr, kFormClass, nullptr); other != nullptr;
             other = FindWindowExW(nullptr, other, kFormClass, nullptr)) {
            RECT there;
            if (other != form_ && IsWindowVisible(other) && GetWindowRect(other, &there) &&
                there.left == at.left && there.top == at.top) {
                return true;
            }
        }
        return false;
    };
    int moved = 0;
    for (; moved < 32 && taken(place); ++moved) OffsetRect(&place, step, step);
    if (moved > 0) {
        SetWindowPos(form_, nullptr, place.left, place.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Win32Backend::show(Window& window) {
    if (form_ == nullptr) return;
    // First, so that the program's window opens in front of it with the keyboard.
    if (events_ != nullptr) events_->show(form_);
    phase("loaded");
    ShowWindow(form_, SW_SHOWNORMAL);
    phase("shown");
    UpdateWindow(form_);
    phase("painted");
    SetForegroundWindow(form_);
    // The runtime put the focus on the first Tab stop before the window could take it.
    if (Control* focused = window.focused()) focus_changed(*focused);
}

void Win32Backend::property_changed(Control& control, Prop prop) {
    if (ended_ || form_ == nullptr) return;
    if (&control == &window_->root()) {
        update_form(prop);
    } else if (View* view = view_of(control)) {
        view->update(prop);
        if (moves_control(prop)) order_windows(*control.container());
    }
    if (prop == Prop::BackColor) container_colour_changed(control);
}

void Win32Backend::order_all_windows() {
    order_windows(window_->root());
    for (const auto& [control, view] : views_) {
        if (!control->children().empty()) order_windows(*control);
    }
}

void Win32Backend::order_windows(const Control& container) {
    std::vector<Control*> order = screen_order(container.children(), twips_per_pixel());
    std::vector<Control*>& last = window_orders_[&container];
    if (order == last) return;
    HWND after = HWND_TOP;
    for (Control* child : order) {
        const View* view = view_of(*child);
        if (view == nullptr) continue;
        SetWindowPos(view->hwnd(), after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        after = view->hwnd();
    }
    last = std::move(order);
}

void Win32Backend::update_form(Prop prop) {
    // Where the window stands on the screen moves it, as a change of its size does.
    if (moves_control(prop) || prop == Prop::ClientLeft || prop == Prop::ClientTop) {
        place_form();
    } else if (prop == Prop::Caption) {
        SetWindowTextW(form_, caption_of(window_->root()).c_str());
    } else {
        InvalidateRect(form_, nullptr, TRUE);
    }
}

void Win32Backend::container_colour_changed(const Control& container) {
    for (Control* child : container.children()) {
        if (View* view = view_of(*child)) view->container_colour_changed();
    }
}

void Win32Backend::start_timer(Control& timer, long interval) {
    if (ended_) return;
    if (form_ == nullptr) {
        pending_timers_[&timer] = interval;
        return;
    }
    kill_timer(timer);
    // KillTimer leaves a WM_TIMER already queued where it is: each start has an identifier of
    // its own, never used again, so that a tick of an earlier start is told apart and dropped.
    const UINT_PTR id = next_timer_id_++;
    if (SetTimer(form_, id, static_cast<UINT>(interval), nullptr) == 0) return;
    timer_ids_[&timer] = id;
    timers_[id] = &timer;
}

void Win32Backend::stop_timer(Control& timer) {
    pending_timers_.erase(&timer);
    kill_timer(timer);
}

void Win32Backend::kill_timer(const Control& timer) {
    const auto found = timer_ids_.find(&timer);
    if (found == timer_ids_.end()) return;
    if (form_ != nullptr) KillTimer(form_, found->second);
    timers_.erase(found->second);
    timer_ids_.erase(found);
}

void Win32Backend::focus_changed(Control& control) {
    const View* view = view_of(control);
    if (ended_ || view == nullptr || GetFocus() == view->hwnd()) return;
    Hush hush(*this);
    SetFocus(view->hwnd());
}

bool Win32Backend::give_focus_back() {
    if (ended_ || window_ == nullptr || window_->focused() == nullptr) return false;
    const View* view = view_of(*window_->focused());
    if (view == nullptr || !IsWindowVisible(view->hwnd())) return false;
    Hush hush(*this);
    SetFocus(view->hwnd());
    return true;
}

void Win32Backend::held_down(Control& control, bool down) {
    if (View* view = view_of(control)) view->held_down(down);
}

void Win32Backend::beep() { MessageBeep(MB_OK); }

long long Win32Backend::milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void Win32Backend::report(const Report& report) {
    // No tick comes while the user reads it.
    while (!timer_ids_.empty()) kill_timer(*timer_ids_.begin()->first);
    HWND owner = form_ != nullptr && IsWindowVisible(form_) ? form_ : nullptr;
    MessageBoxW(owner, widen(report.message).c_str(), widen(report.title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

int Win32Backend::run_event_loop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (events_ != nullptr && events_->dialog_message(message)) continue;
        if (keyboard(message) || wheel(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    accessibility_.reset();
    return status_;
}

void Win32Backend::end(int status) {
    status_ = status;
    if (ended_) return;
    ended_ = true;
    accessibility_.reset();  // the tree watches the runtime's window, which ends first
    if (form_ != nullptr) {
        DestroyWindow(form_);
    } else {
        PostQuitMessage(status);
    }
}

bool Win32Backend::keyboard(const MSG& message) {
    const bool up = message.message == WM_KEYUP;
    if ((message.message != WM_KEYDOWN && !up) || ended_ || window_ == nullptr ||
        form_ == nullptr) {
        return false;
    }
    if (message.hwnd != form_ && !IsChild(form_, message.hwnd)) return false;
    // Ctrl and Alt make other keys: the controls' own (Ctrl+Home in the text box).
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    Key key{};
    switch (message.wParam) {
        case VK_TAB:
            key = Key::Tab;
            break;
        case VK_RETURN:
            key = Key::Enter;
            break;
        case VK_SPACE:
            key = Key::Space;
            break;
        case VK_LEFT:
            key = Key::Left;
            break;
        case VK_RIGHT:
            key = Key::Right;
            break;
        case VK_UP:
            key = Key::Up;
            break;
        case VK_DOWN:
            key = Key::Down;
            break;
        case VK_PRIOR:
            key = Key::PageUp;
            break;
        case VK_NEXT:
            key = Key::PageDown;
            break;
        case VK_HOME:
            key = Key::Home;
            break;
        case VK_END:
            key = Key::End;
            break;
        default:
            return false;
    }
    if (up) return runtime().user_key_up(*window_, key);
    // Bit 30: the key was down before this message, a held key's repeat.
    const bool repeat = (message.lParam & (LPARAM{1} << 30)) != 0;
    return runtime().user_key(*window_, key, GetKeyState(VK_SHIFT) < 0, repeat);
}

bool Win32Backend::wheel(const MSG& message) {
    if (message.message != WM_MOUSEWHEEL || ended_ || window_ == nullptr) return false;
    // The wheel acts on the control under the pointer, as the other windows do.
    const POINT at{static_cast<short>(LOWORD(message.lParam)),
                   static_cast<short>(HIWORD(message.lParam))};
    const View* view = view_at(WindowFromPoint(at));
    if (view == nullptr || kind_of(view->control()).edits_text()) return false;
    wheel_delta_ += GET_WHEEL_DELTA_WPARAM(message.wParam);
    const int notches = wheel_delta_ / WHEEL_DELTA;
    wheel_delta_ %= WHEEL_DELTA;
    // A positive delta turns the wheel away from the user: up, towards the start.
    if (notches != 0) runtime().user_wheel(view->control(), -notches);
    return true;
}

LRESULT Win32Backend::form_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(hwnd, &client);
            const COLORREF back =
                window_ ? colour_of(window_->root(), Prop::BackColor, COLOR_BTNFACE) : 0;
            FillRect(reinterpret_cast<HDC>(wparam), &client, brush(back));
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            if (View* view = view_at(reinterpret_cast<HWND>(lparam))) {
                return view->colour(reinterpret_cast<HDC>(wparam));
            }
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_COMMAND:
            if (View* view = view_at(reinterpret_cast<HWND>(lparam)); view && !ended_) {
                view->command(HIWORD(wparam));
            }
            return 0;
        case WM_HSCROLL:
            if (View* view = view_at(reinterpret_cast<HWND>(lparam)); view && !ended_) {
                view->scroll(wparam);
            }
            return 0;
        case WM_TIMER: {
            // A tick of a start that has ended names no timer now.
            const auto found = timers_.find(wparam);
            if (!ended_ && window_ && found != timers_.end()) runtime().timer_tick(*found->second);
            return 0;
        }
        case WM_ACTIVATE:
            // Another window takes the keyboard: a button held down by a key is let go.
            if (LOWORD(wparam) == WA_INACTIVE && !ended_ && window_) runtime().user_blur(*window_);
            // Coming back to the front, the window gives the keyboard to the control that had
            // it, not to itself; a minimised window keeps none.
            if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0 && give_focus_back()) return 0;
            return DefWindowProcW(hwnd, message, wparam, lparam);
        case WM_SETFOCUS:
            give_focus_back();
            return 0;
        case WM_CLOSE:
            // No handler runs and nothing is asked: the program ends at once.
            if (!ended_ && window_) runtime().user_close(*window_);
            return 0;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wparam);
            // The controls keep their old fonts until they have their new ones.
            const std::unique_ptr<FontCache> old_fonts = std::move(fonts_);
            fonts_ = std::make_unique<FontCache>(twips_per_pixel());
            // Straight to the place and size the system suggests for the new DPI.
            const RECT suggested = *reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            for (const auto& [control, view] : views_) view->rescaled();
            // Rows are told apart in pixels: at another scale the reading order may differ.
            order_all_windows();
            set_icons();
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_DESTROY:
            form_ = nullptr;
            PostQuitMessage(status_);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace forms::win32
