#include "views/view.h"

#include <algorithm>
#include <stdexcept>

#include "conversions.h"
#include "forms/placement.h"
#include "forms/presentation/presentation.h"

namespace forms::win32 {

namespace {

// Child window identifiers: the control's place in the definition.
constexpr UINT_PTR kIdBase = 100;

}  // namespace

// The platform's controls are subclassed through their window procedure, their view in the
// window's user data: both are read in the process, where the common controls' subclass looks
// its data up in a window property, a round trip to Wine's server three times a message.
LRESULT CALLBACK control_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* view = reinterpret_cast<View*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        const WNDPROC original = view->original_;
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return CallWindowProcW(original, hwnd, message, wparam, lparam);
    }
    return view->message(message, wparam, lparam);
}

bool visible(const Control& control) {
    return !control.has(Prop::Visible) || control.boolean(Prop::Visible);
}

std::wstring caption_of(const Control& control) {
    return control.has(Prop::Caption) ? widen(control.string(Prop::Caption)) : std::wstring();
}

COLORREF colour_of(const Control& control, Prop prop, int system_colour) {
    return control.has(prop) ? colour_ref(presentation::colour(control, prop))
                             : GetSysColor(system_colour);
}

void View::create(HWND parent) {
    Look made = look();
    made.style |= WS_CHILD | WS_CLIPSIBLINGS | (visible(control_) ? WS_VISIBLE : 0);
    // Made in its place, so that no move follows. Our own windows find their view in their
    // creation parameter; the platform's controls through their subclass.
    const PixelRect box = local_pixel_bounds(control_, host_.twips_per_pixel());
    hwnd_ = CreateWindowExW(made.ex_style, made.window_class, made.caption.c_str(), made.style,
                            box.x, box.y, std::max(0, box.width), std::max(0, box.height), parent,
                            reinterpret_cast<HMENU>(kIdBase + control_.index()),
                            GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) {
        throw std::runtime_error("cannot create the window of " + control_.name());
    }
    if (native()) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control_procedure)));
    }
    if (control_.has(Prop::Enabled) && !control_.boolean(Prop::Enabled)) EnableWindow(hwnd_, FALSE);
    // The window is not shown yet: its first paint comes with the window's.
    apply_font(false);
    created();
}

PixelRect View::place(UINT flags) {
    const PixelRect box = local_pixel_bounds(control_, host_.twips_per_pixel());
    SetWindowPos(hwnd_, nullptr, box.x, box.y, std::max(0, box.width), std::max(0, box.height),
                 SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return box;
}

void View::apply_font(bool redraw) {
    if (control_.has(Prop::Font)) {
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host_.font(control_.font())),
                     redraw);
    }
}

void View::rescaled() {
    place();
    apply_font();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void View::update(Prop prop) {
    if (moves_control(prop)) {
        place();
        return;
    }
    switch (prop) {
        case Prop::Caption:
            SetWindowTextW(hwnd_, caption_of(control_).c_str());
            break;
        case Prop::Font:
            apply_font();
            break;
        case Prop::Visible:
            ShowWindow(hwnd_, visible(control_) ? SW_SHOWNA : SW_HIDE);
            break;
        case Prop::Enabled:
            EnableWindow(hwnd_, control_.boolean(Prop::Enabled));
            break;
        default:
            InvalidateRect(hwnd_, nullptr, TRUE);
            break;
    }
}

LRESULT View::colour(HDC dc) {
    const COLORREF back = colour_of(control_, Prop::BackColor, COLOR_BTNFACE);
    SetTextColor(dc, colour_of(control_, Prop::ForeColor, COLOR_WINDOWTEXT));
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(host_.brush(back));
}

LRESULT View::message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETFOCUS && acting()) runtime().user_focus(control_);
    if (message == WM_GETOBJECT) {
        if (const auto answer = host_.accessible_object(control_, hwnd_, wparam, lparam)) {
            return *answer;
        }
    }
    if (const auto answer = own_message(message, wparam, lparam)) return *answer;
    const LRESULT answer = pass(message, wparam, lparam);
    if (message == WM_MOUSEHOVER && native()) keep_leave_tracking_only();
    return answer;
}

// The platform's buttons ask for a hover after 1 ms to show their hot look, and Wine goes on
// polling the pointer at that rate (100 times a second) for as long as it rests on the button,
// only to tell when it leaves. Once the hover has come, the leave alone is asked for again, at
// the system's default hover period.
void View::keep_leave_tracking_only() {
    TRACKMOUSEEVENT tracking{sizeof tracking, TME_QUERY, nullptr, 0};
    if (!TrackMouseEvent(&tracking) || tracking.hwndTrack != hwnd_ ||
        (tracking.dwFlags & (TME_HOVER | TME_LEAVE)) != TME_LEAVE) {
        return;
    }
    tracking = {sizeof tracking, TME_LEAVE, hwnd_, HOVER_DEFAULT};
    TrackMouseEvent(&tracking);
}

LRESULT View::pass(UINT message, WPARAM wparam, LPARAM lparam) {
    return CallWindowProcW(original_, hwnd_, message, wparam, lparam);
}

}  // namespace forms::win32
