#include "backend.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "conversions.h"
#include "forms/metafile/player.h"
#include "forms/placement.h"
#include "forms/presentation/presentation.h"
#include "forms/shape_drawing/shape_drawing.h"
#include "views/text_box_edit.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"FormsWindow";
constexpr wchar_t kPictureClass[] = L"FormsPicture";
// Child window identifiers and timer identifiers: the control's place in the definition.
constexpr UINT_PTR kIdBase = 100;
constexpr UINT_PTR kSubclass = 1;
// A fixed-size window: no sizing border, no maximise box.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;

Win32Backend* backend_of(HWND hwnd) {
    return reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK form_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (Win32Backend* backend = backend_of(hwnd)) {
        return backend->form_message(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK picture_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (Win32Backend* backend = backend_of(hwnd)) {
        return backend->picture_message(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK control_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR subclass, DWORD_PTR data) {
    return reinterpret_cast<Win32Backend*>(data)->control_message(hwnd, message, wparam, lparam,
                                                                  subclass);
}

// The program's icon: the executable's first icon group, at the size the system asks for.
HICON program_icon(int metric_x, int metric_y, UINT dpi) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetricsForDpi(metric_x, dpi),
                                         GetSystemMetricsForDpi(metric_y, dpi), LR_DEFAULTCOLOR));
}

void register_classes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = form_procedure;
    form.hInstance = GetModuleHandleW(nullptr);
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hIcon = LoadIconW(form.hInstance, MAKEINTRESOURCEW(1));
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);
    WNDCLASSEXW picture{};
    picture.cbSize = sizeof picture;
    picture.lpfnWndProc = picture_procedure;
    picture.hInstance = GetModuleHandleW(nullptr);
    picture.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    picture.lpszClassName = kPictureClass;
    RegisterClassExW(&picture);
}

bool visible(const Control& control) {
    return !control.has(Prop::Visible) || control.boolean(Prop::Visible);
}

std::wstring caption_of(const Control& control) {
    return control.has(Prop::Caption) ? widen(control.string(Prop::Caption)) : std::wstring();
}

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

DWORD label_alignment(const Control& label) {
    switch (presentation::alignment(label)) {
        case presentation::Alignment::Left:
            return SS_LEFT;
        case presentation::Alignment::Right:
            return SS_RIGHT;
        case presentation::Alignment::Centre:
            return SS_CENTER;
    }
    return SS_LEFT;
}

RECT rect(const PixelRect& box) {
    return {box.x, box.y, box.x + std::max(0, box.width), box.y + std::max(0, box.height)};
}

// The control's colour of `prop`, or the system's for a control without it.
COLORREF colour_of(const Control& control, Prop prop, int system_colour) {
    return control.has(prop) ? colour_ref(presentation::colour(control, prop))
                             : GetSysColor(system_colour);
}

}  // namespace

// The fonts of the definitions, one GDI font per face, size and style at the window's DPI.
struct Win32Backend::Fonts {
    double twips_per_pixel = 15;
    std::map<std::tuple<std::string, int, int, int, int, int, int>, HFONT> fonts;
    std::map<std::wstring, bool> installed;

    ~Fonts() { clear(); }
    void clear() {
        for (auto& [key, font] : fonts) DeleteObject(font);
        fonts.clear();
    }

    bool has_face(const std::wstring& face) {
        const auto found = installed.find(face);
        if (found != installed.end()) return found->second;
        LOGFONTW query{};
        query.lfCharSet = DEFAULT_CHARSET;
        face.copy(query.lfFaceName, LF_FACESIZE - 1);
        bool present = false;
        HDC dc = GetDC(nullptr);
        EnumFontFamiliesExW(
            dc, &query,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_it) -> int {
                *reinterpret_cast<bool*>(found_it) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&present), 0);
        ReleaseDC(nullptr, dc);
        installed.emplace(face, present);
        return present;
    }

    HFONT get(const Font& font) {
        const presentation::FontLook look = presentation::font_look(font, twips_per_pixel);
        const auto key =
            std::make_tuple(font.face, look.pixels, look.weight, int{look.italic},
                            int{look.underline}, int{look.strikethrough}, int{font.charset});
        const auto found = fonts.find(key);
        if (found != fonts.end()) return found->second;
        LOGFONTW spec{};
        spec.lfHeight = -look.pixels;  // the character's height, without the leading
        spec.lfWeight = look.weight;
        spec.lfItalic = look.italic;
        spec.lfUnderline = look.underline;
        spec.lfStrikeOut = look.strikethrough;
        spec.lfCharSet = static_cast<BYTE>(font.charset);
        spec.lfQuality = CLEARTYPE_QUALITY;
        const auto faces = windows_faces(font.face, look.family);
        std::wstring face = faces.back();
        for (const std::wstring& candidate : faces) {
            if (has_face(candidate)) {
                face = candidate;
                break;
            }
        }
        face.copy(spec.lfFaceName, LF_FACESIZE - 1);
        HFONT made = CreateFontIndirectW(&spec);
        fonts.emplace(key, made);
        return made;
    }
};

Win32Backend::Win32Backend(std::string title)
    : title_(std::move(title)), dpi_(GetDpiForSystem()), fonts_(std::make_unique<Fonts>()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    register_classes();
    fonts_->twips_per_pixel = twips_per_pixel();
}

Win32Backend::~Win32Backend() {
    if (form_ != nullptr) DestroyWindow(form_);
    fonts_.reset();
    for (auto& [colour, brush] : brushes_) DeleteObject(brush);
}

// Twips are 1/1440 inch.
double Win32Backend::twips_per_pixel() const { return 1440.0 / dpi_; }

HBRUSH Win32Backend::brush(COLORREF colour) {
    auto found = brushes_.find(colour);
    if (found == brushes_.end()) found = brushes_.emplace(colour, CreateSolidBrush(colour)).first;
    return found->second;
}

Control* Win32Backend::control_of(HWND hwnd) const {
    const auto found = controls_.find(hwnd);
    return found == controls_.end() ? nullptr : found->second;
}

HWND Win32Backend::hwnd_of(const Control& control) const {
    const auto found = views_.find(&control);
    return found == views_.end() ? nullptr : found->second;
}

void Win32Backend::window_created(Window& window) {
    window_ = &window;
    Control& root = window.root();
    form_ = CreateWindowExW(kFormExStyle, kFormClass, caption_of(root).c_str(), kFormStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    if (form_ == nullptr) throw std::runtime_error("cannot create the window");
    views_[&root] = form_;
    controls_[form_] = &root;
    // The window's own DPI, which per-monitor awareness may make other than the system's.
    dpi_ = GetDpiForWindow(form_);
    fonts_->clear();
    fonts_->twips_per_pixel = twips_per_pixel();
    for (const auto& control : window.controls()) {
        if (control.get() == &root || control->kind() == Kind::Timer) continue;
        HWND parent = hwnd_of(*control->container());
        if (HWND view = create_view(*control, parent)) {
            views_[control.get()] = view;
            controls_[view] = control.get();
        }
    }
    layout_all();
    apply_fonts();
    for (const auto& control : window.controls()) {
        show_value(*control);
        if (control->kind() == Kind::TextBox) set_text(*control);
    }
    for (const auto& [timer, interval] : pending_timers_) start_timer(*timer, interval);
    pending_timers_.clear();
    SendMessageW(form_, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(program_icon(SM_CXICON, SM_CYICON, dpi_)));
    SendMessageW(form_, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(program_icon(SM_CXSMICON, SM_CYSMICON, dpi_)));
}

HWND Win32Backend::create_view(Control& control, HWND parent) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (visible(control) ? WS_VISIBLE : 0);
    DWORD ex_style = 0;
    const wchar_t* window_class = nullptr;
    switch (control.kind()) {
        case Kind::Frame:
            window_class = L"BUTTON";
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            break;
        case Kind::CommandButton:
            window_class = L"BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        // Without the automatic styles: the runtime's rules decide Value (groups per container,
        // the grayed state).
        case Kind::OptionButton:
            window_class = L"BUTTON";
            style |= BS_RADIOBUTTON | WS_TABSTOP;
            break;
        case Kind::CheckBox:
            window_class = L"BUTTON";
            style |= BS_3STATE | WS_TABSTOP;
            break;
        case Kind::Label:
            window_class = L"STATIC";
            style |= SS_NOTIFY | SS_NOPREFIX | label_alignment(control);
            if (presentation::style_on(control, Prop::BorderStyle)) style |= WS_BORDER;
            break;
        case Kind::TextBox: {
            window_class = L"EDIT";
            ex_style |= WS_EX_CLIENTEDGE;
            style |= WS_TABSTOP;
            const bool multi = control.has(Prop::MultiLine) && control.boolean(Prop::MultiLine);
            const int bars = control.has(Prop::ScrollBars) ? control.integer(Prop::ScrollBars) : 0;
            if (multi) style |= ES_MULTILINE | ES_WANTRETURN;
            if (bars == 1 || bars == 3) style |= WS_HSCROLL;
            if (bars == 2 || bars == 3) style |= WS_VSCROLL;
            if (!multi || bars == 1 || bars == 3) style |= ES_AUTOHSCROLL;
            if (multi) style |= ES_AUTOVSCROLL;
            break;
        }
        case Kind::HScrollBar:
            window_class = L"SCROLLBAR";
            style |= SBS_HORZ | WS_TABSTOP;
            break;
        case Kind::PictureBox:
        case Kind::Shape:
        case Kind::Image:
            window_class = kPictureClass;
            style |= WS_CLIPCHILDREN;
            // The sunken edge is the inner border that the runtime measures inside from.
            if (presentation::inner_border(control) > 0) ex_style |= WS_EX_CLIENTEDGE;
            break;
        default:
            return nullptr;
    }
    const std::wstring caption =
        control.kind() == Kind::TextBox ? std::wstring() : caption_of(control);
    HWND view = CreateWindowExW(ex_style, window_class, caption.c_str(), style, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(kIdBase + control.index()),
                                GetModuleHandleW(nullptr), this);
    if (view == nullptr) {
        throw std::runtime_error("cannot create the window of " + control.name());
    }
    if (window_class != kPictureClass) {
        SetWindowSubclass(view, control_procedure, kSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    if (control.kind() == Kind::TextBox) {
        // The runtime holds the limit, in bytes of UTF-8; the control's own stays out of its way.
        SendMessageW(view, EM_SETLIMITTEXT, 0, 0);
    }
    if (control.has(Prop::Enabled) && !control.boolean(Prop::Enabled)) EnableWindow(view, FALSE);
    return view;
}

void Win32Backend::layout(Control& control) {
    HWND view = hwnd_of(control);
    if (view == nullptr) return;
    const double scale = twips_per_pixel();
    if (control.kind() == Kind::Form) {
        RECT outer = rect(local_pixel_bounds(control, scale));
        AdjustWindowRectExForDpi(&outer, kFormStyle, FALSE, kFormExStyle, dpi_);
        const int left = twips_to_pixels(stored_number(control, Prop::ClientLeft), scale);
        const int top = twips_to_pixels(stored_number(control, Prop::ClientTop), scale);
        SetWindowPos(view, nullptr, left, top, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const RECT box = rect(local_pixel_bounds(control, scale));
    SetWindowPos(view, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::layout_all() {
    for (const auto& control : window_->controls()) layout(*control);
}

void Win32Backend::apply_fonts() {
    for (const auto& control : window_->controls()) {
        HWND view = hwnd_of(*control);
        if (view == nullptr || view == form_ || !control->has(Prop::Font)) continue;
        SendMessageW(view, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->get(control->font())),
                     TRUE);
    }
}

void Win32Backend::show(Window& window) {
    if (form_ == nullptr) return;
    ShowWindow(form_, SW_SHOWNORMAL);
    UpdateWindow(form_);
    SetForegroundWindow(form_);
    // The runtime put the focus on the first Tab stop before the window could take it.
    if (Control* focused = window.focused()) focus_changed(*focused);
}

void Win32Backend::property_changed(Control& control, Prop prop) {
    if (ended_ || form_ == nullptr) return;
    update(control, prop);
}

void Win32Backend::update(Control& control, Prop prop) {
    HWND view = hwnd_of(control);
    if (view == nullptr) return;
    switch (prop) {
        case Prop::Left:
        case Prop::Top:
        case Prop::Width:
        case Prop::Height:
        case Prop::ClientLeft:
        case Prop::ClientTop:
        case Prop::ClientWidth:
        case Prop::ClientHeight:
            layout(control);
            break;
        case Prop::Caption:
            SetWindowTextW(view, caption_of(control).c_str());
            break;
        case Prop::Font:
            SendMessageW(view, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->get(control.font())),
                         TRUE);
            break;
        case Prop::BackColor:
            // Only what shows the colour is painted again: the surface and the pictures on it.
            InvalidateRect(view, nullptr, TRUE);
            for (Control* child : control.children()) {
                if (child->kind() == Kind::Image || child->kind() == Kind::Shape) {
                    drawn_.erase(child);
                    if (HWND picture = hwnd_of(*child)) InvalidateRect(picture, nullptr, FALSE);
                }
            }
            break;
        case Prop::Visible:
            ShowWindow(view, visible(control) ? SW_SHOWNA : SW_HIDE);
            break;
        case Prop::Enabled:
            EnableWindow(view, control.boolean(Prop::Enabled));
            break;
        case Prop::Value:
        case Prop::Min:
        case Prop::Max:
            show_value(control);
            break;
        case Prop::Text:
            set_text(control);
            break;
        case Prop::Alignment:
        case Prop::BorderStyle:
            if (control.kind() == Kind::Label) {
                LONG_PTR style = GetWindowLongPtrW(view, GWL_STYLE);
                style &= ~static_cast<LONG_PTR>(SS_TYPEMASK | WS_BORDER);
                style |= label_alignment(control);
                if (presentation::style_on(control, Prop::BorderStyle)) style |= WS_BORDER;
                SetWindowLongPtrW(view, GWL_STYLE, style);
                SetWindowPos(view, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            }
            drawn_.erase(&control);
            InvalidateRect(view, nullptr, TRUE);
            break;
        default:
            drawn_.erase(&control);
            InvalidateRect(view, nullptr, TRUE);
            break;
    }
}

void Win32Backend::show_value(Control& control) {
    HWND view = hwnd_of(control);
    if (view == nullptr || !control.has(Prop::Value)) return;
    switch (control.kind()) {
        case Kind::OptionButton:
            SendMessageW(view, BM_SETCHECK,
                         control.boolean(Prop::Value) ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case Kind::CheckBox: {
            const Integer value = control.integer(Prop::Value);
            SendMessageW(view, BM_SETCHECK,
                         value == 1   ? BST_CHECKED
                         : value == 2 ? BST_INDETERMINATE
                                      : BST_UNCHECKED,
                         0);
            break;
        }
        case Kind::HScrollBar: {
            const int low = std::min(control.integer(Prop::Min), control.integer(Prop::Max));
            const int high = std::max(control.integer(Prop::Min), control.integer(Prop::Max));
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
            info.nMin = low;
            info.nMax = high;
            info.nPos = control.integer(Prop::Value);
            SetScrollInfo(view, SB_CTL, &info, TRUE);
            break;
        }
        default:
            break;
    }
}

void Win32Backend::set_text(Control& control) {
    HWND view = hwnd_of(control);
    // The text the user is typing is the control's to show, once the runtime has taken it.
    if (view == nullptr || !control.has(Prop::Text) || &control == typing_) return;
    const std::wstring text = to_edit(control.string(Prop::Text));
    if (window_text(view) == text) return;
    ++texts_shown_;
    ++quiet_;
    SetWindowTextW(view, text.c_str());
    --quiet_;
}

void Win32Backend::text_edited(Control& box, DWORD selection_start, DWORD selection_end) {
    HWND view = hwnd_of(box);
    if (view == nullptr || ended_) return;
    const std::string text = from_edit(window_text(view));
    if (text == box.string(Prop::Text)) return;
    runtime().user_type(box, text);
    if (ended_ || box.string(Prop::Text) == text) return;
    // Refused (the runtime has beeped): the box shows what it held, the selection as it was.
    ++quiet_;
    SetWindowTextW(view, to_edit(box.string(Prop::Text)).c_str());
    SendMessageW(view, EM_SETSEL, selection_start, selection_end);
    SendMessageW(view, EM_SCROLLCARET, 0, 0);
    --quiet_;
}

void Win32Backend::start_timer(Control& timer, long interval) {
    if (ended_) return;
    if (form_ == nullptr) {
        pending_timers_[&timer] = interval;
        return;
    }
    SetTimer(form_, kIdBase + timer.index(), static_cast<UINT>(interval), nullptr);
}

void Win32Backend::stop_timer(Control& timer) {
    pending_timers_.erase(&timer);
    if (form_ != nullptr) KillTimer(form_, kIdBase + timer.index());
}

void Win32Backend::focus_changed(Control& control) {
    HWND view = hwnd_of(control);
    if (ended_ || view == nullptr || GetFocus() == view) return;
    ++quiet_;
    SetFocus(view);
    --quiet_;
}

void Win32Backend::beep() { MessageBeep(MB_OK); }

void Win32Backend::report(const Report& report) {
    reported_ = true;
    // No tick comes while the user reads it.
    if (window_ != nullptr && form_ != nullptr) {
        for (const auto& control : window_->controls()) {
            if (control->kind() == Kind::Timer) KillTimer(form_, kIdBase + control->index());
        }
    }
    HWND owner = form_ != nullptr && IsWindowVisible(form_) ? form_ : nullptr;
    MessageBoxW(owner, widen(report.message).c_str(), widen(report.title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

int Win32Backend::run_event_loop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (key_down(message) || wheel(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return status_;
}

void Win32Backend::end(int status) {
    status_ = status;
    if (ended_) return;
    ended_ = true;
    if (form_ != nullptr) {
        DestroyWindow(form_);
    } else {
        PostQuitMessage(status);
    }
}

bool Win32Backend::key_down(const MSG& message) {
    if (message.message != WM_KEYDOWN || ended_ || window_ == nullptr || form_ == nullptr) {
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
    return runtime().user_key(*window_, key, GetKeyState(VK_SHIFT) < 0);
}

bool Win32Backend::wheel(const MSG& message) {
    if (message.message != WM_MOUSEWHEEL || ended_ || window_ == nullptr) return false;
    // The wheel acts on the control under the pointer, as the other windows do.
    const POINT at{static_cast<short>(LOWORD(message.lParam)),
                   static_cast<short>(HIWORD(message.lParam))};
    Control* control = control_of(WindowFromPoint(at));
    if (control == nullptr || kind_of(*control).edits_text()) return false;
    wheel_delta_ += GET_WHEEL_DELTA_WPARAM(message.wParam);
    const int notches = wheel_delta_ / WHEEL_DELTA;
    wheel_delta_ %= WHEEL_DELTA;
    // A positive delta turns the wheel away from the user: up, towards the start.
    if (notches != 0) runtime().user_wheel(*control, -notches);
    return true;
}

void Win32Backend::command(WPARAM wparam, LPARAM lparam) {
    Control* control = control_of(reinterpret_cast<HWND>(lparam));
    if (control == nullptr || quiet_ > 0 || ended_) return;
    const WORD code = HIWORD(wparam);
    const bool button = control->kind() == Kind::CommandButton ||
                        control->kind() == Kind::OptionButton || control->kind() == Kind::CheckBox;
    if ((button && (code == BN_CLICKED || code == BN_DOUBLECLICKED)) ||
        (control->kind() == Kind::Label && code == STN_CLICKED)) {
        runtime().user_click(*control);
        // The runtime's Value is what shows, whatever the control made of the click.
        if (!ended_) show_value(*control);
    }
}

void Win32Backend::scroll(WPARAM wparam, LPARAM lparam) {
    HWND bar = reinterpret_cast<HWND>(lparam);
    Control* control = control_of(bar);
    if (control == nullptr || ended_) return;
    switch (LOWORD(wparam)) {
        case SB_LINELEFT:
            runtime().user_scroll(*control, ScrollAction::LineLeft);
            break;
        case SB_LINERIGHT:
            runtime().user_scroll(*control, ScrollAction::LineRight);
            break;
        case SB_PAGELEFT:
            runtime().user_scroll(*control, ScrollAction::PageLeft);
            break;
        case SB_PAGERIGHT:
            runtime().user_scroll(*control, ScrollAction::PageRight);
            break;
        case SB_THUMBTRACK: {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(bar, SB_CTL, &info);
            runtime().user_drag(*control,
                                static_cast<Integer>(std::clamp(info.nTrackPos, -32768, 32767)));
            break;
        }
        case SB_ENDSCROLL:
            runtime().user_release(*control);
            break;
        default:
            break;
    }
    if (!ended_) show_value(*control);
}

LRESULT Win32Backend::control_colour(HDC dc, HWND hwnd) {
    Control* control = control_of(hwnd);
    if (control == nullptr) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF back = colour_of(*control, Prop::BackColor, COLOR_BTNFACE);
    SetTextColor(dc, colour_of(*control, Prop::ForeColor, COLOR_WINDOWTEXT));
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(brush(back));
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
            return control_colour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
        case WM_COMMAND:
            command(wparam, lparam);
            return 0;
        case WM_HSCROLL:
            scroll(wparam, lparam);
            return 0;
        case WM_TIMER: {
            const UINT_PTR index = wparam - kIdBase;
            if (!ended_ && window_ && index < window_->controls().size()) {
                runtime().timer_tick(*window_->controls()[index]);
            }
            return 0;
        }
        case WM_CLOSE:
            // No handler runs and nothing is asked: the program ends at once.
            if (!ended_ && window_) runtime().user_close(*window_);
            return 0;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wparam);
            fonts_->clear();
            fonts_->twips_per_pixel = twips_per_pixel();
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            layout_all();
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            apply_fonts();
            drawn_.clear();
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

LRESULT Win32Backend::control_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                      UINT_PTR) {
    Control* control = control_of(hwnd);
    if (control == nullptr) return DefSubclassProc(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, control_procedure, kSubclass);
        return DefSubclassProc(hwnd, message, wparam, lparam);
    }
    if (message == WM_SETFOCUS && quiet_ == 0 && !ended_) runtime().user_focus(*control);
    if (control->kind() == Kind::Frame) {
        // A frame holds controls: what they tell their parent is the window's to answer.
        switch (message) {
            case WM_ERASEBKGND: {
                RECT client;
                GetClientRect(hwnd, &client);
                FillRect(reinterpret_cast<HDC>(wparam), &client,
                         brush(colour_of(*control, Prop::BackColor, COLOR_BTNFACE)));
                return 1;
            }
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLOREDIT:
            case WM_COMMAND:
            case WM_HSCROLL:
                return form_message(form_, message, wparam, lparam);
            default:
                break;
        }
    }
    if (control->kind() == Kind::TextBox && quiet_ == 0) {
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
                return text_box_message(*control, hwnd, message, wparam, lparam);
            default:
                break;
        }
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

// The text the edit would make of the message goes to the runtime first; a refused one never
// reaches the control, which lays out a long line slowly. What cannot be foreseen (undo) is
// checked once the control has done it.
LRESULT Win32Backend::text_box_message(Control& box, HWND hwnd, UINT message, WPARAM wparam,
                                       LPARAM lparam) {
    DWORD start = 0, end = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const EditState state{window_text(hwnd),
                          start,
                          end,
                          (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_MULTILINE) != 0,
                          GetKeyState(VK_SHIFT) < 0,
                          GetKeyState(VK_CONTROL) < 0};
    const EditForecast forecast =
        forecast_edit(state, message, wparam, lparam, [hwnd] { return clipboard_text(hwnd); });
    switch (forecast.outcome) {
        case EditForecast::Outcome::Unchanged:
            return DefSubclassProc(hwnd, message, wparam, lparam);
        case EditForecast::Outcome::Predicted: {
            const std::string wanted = from_edit(forecast.text);
            if (wanted != box.string(Prop::Text)) {
                const unsigned shown = texts_shown_;
                typing_ = &box;
                runtime().user_type(box, wanted);
                typing_ = nullptr;
                if (ended_) return 0;
                // Refused (the runtime has beeped), or a Change handler wrote another text,
                // which shows already: the control is left as it is.
                if (box.string(Prop::Text) != wanted || texts_shown_ != shown) {
                    set_text(box);
                    return message == WM_SETTEXT ? FALSE : 0;
                }
            }
            break;
        }
        case EditForecast::Outcome::Unknown:
            break;
    }
    const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
    // Where the control did other than foreseen, what it did is checked.
    text_edited(box, start, end);
    return result;
}

void Win32Backend::paint_picture(Control& control, HWND hwnd) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width > 0 && height > 0) {
        const COLORREF under =
            control.kind() == Kind::PictureBox
                ? colour_of(control, Prop::BackColor, COLOR_BTNFACE)
                : colour_of(*control.container(), Prop::BackColor, COLOR_BTNFACE);
        Drawn& drawn = drawn_[&control];
        if (!drawn.bitmap || drawn.width != width || drawn.height != height ||
            drawn.under != under) {
            Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
            {
                GdiplusPainter painter(canvas);
                painter.paint({painter_colour(under)});
                if (control.kind() == Kind::Shape) {
                    shape_drawing::draw_shape(painter, presentation::shape_look(control), width,
                                              height);
                } else if (control.kind() == Kind::Image) {
                    // A picture that cannot be read shows nothing, and says why once.
                    const presentation::PictureRead read = presentation::read_picture(control);
                    for (const std::string& message : read.messages) {
                        std::fprintf(stderr, "%s: %s: %s\n", title_.c_str(), control.name().c_str(),
                                     message.c_str());
                    }
                    if (read.picture) metafile::play(*read.picture, painter, width, height);
                }
                if (const auto failure = painter.failure()) {
                    std::fprintf(stderr, "%s: cannot draw %s: %s\n", title_.c_str(),
                                 control.name().c_str(), failure->c_str());
                }
            }
            // Kept as a GDI bitmap: a repaint (the ball moving, a window over it) is one blit.
            HBITMAP bitmap = nullptr;
            canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0), &bitmap);
            drawn = Drawn{width, height, under, Bitmap(bitmap)};
        }
        HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ previous = SelectObject(memory, drawn.bitmap.get());
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    EndPaint(hwnd, &paint);
}

LRESULT Win32Backend::picture_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Control* control = control_of(hwnd);
    if (control == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the painting covers it all
        case WM_PAINT:
            paint_picture(*control, hwnd);
            return 0;
        case WM_LBUTTONDOWN:
            if (can_take_focus(control->kind())) SetFocus(hwnd);
            return 0;
        case WM_LBUTTONUP:
            if (!ended_) runtime().user_click(*control);
            return 0;
        case WM_SETFOCUS:
            if (quiet_ == 0 && !ended_) runtime().user_focus(*control);
            return 0;
        case WM_NCHITTEST:
            // A shape is drawn, not clicked: its clicks are its container's.
            if (control->kind() == Kind::Shape) return HTTRANSPARENT;
            return DefWindowProcW(hwnd, message, wparam, lparam);
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace forms::win32
