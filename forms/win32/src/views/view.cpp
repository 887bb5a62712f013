#include "views/view.h"

#include <commctrl.h>

#include <stdexcept>

#include "conversions.h"
#include "forms/placement.h"
#include "forms/presentation/presentation.h"

namespace forms::win32 {

namespace {

// Child window identifiers: the control's place in the definition.
constexpr UINT_PTR kIdBase = 100;
constexpr UINT_PTR kSubclass = 1;

LRESULT CALLBACK control_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                   DWORD_PTR data) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, control_procedure, kSubclass);
        return DefSubclassProc(hwnd, message, wparam, lparam);
    }
    return reinterpret_cast<View*>(data)->message(message, wparam, lparam);
}

}  // namespace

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
    // Our own windows find their view in their creation parameter; the platform's controls
    // through their subclass.
    hwnd_ = CreateWindowExW(made.ex_style, made.window_class, made.caption.c_str(), made.style, 0,
                            0, 0, 0, parent, reinterpret_cast<HMENU>(kIdBase + control_.index()),
                            GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) {
        throw std::runtime_error("cannot create the window of " + control_.name());
    }
    if (native()) {
        SetWindowSubclass(hwnd_, control_procedure, kSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    if (control_.has(Prop::Enabled) && !control_.boolean(Prop::Enabled)) EnableWindow(hwnd_, FALSE);
    created();
}

void View::place() {
    const PixelRect box = local_pixel_bounds(control_, host_.twips_per_pixel());
    SetWindowPos(hwnd_, nullptr, box.x, box.y, std::max(0, box.width), std::max(0, box.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void View::apply_font() {
    if (control_.has(Prop::Font)) {
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host_.font(control_.font())),
                     TRUE);
    }
}

void View::rescaled() {
    place();
    apply_font();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void View::update(Prop prop) {
    if (moves_control(prop)) return place();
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
    return pass(message, wparam, lparam);
}

LRESULT View::pass(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefSubclassProc(hwnd_, message, wparam, lparam);
}

}  // namespace forms::win32
