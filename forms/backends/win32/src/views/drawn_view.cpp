#include "views/drawn_view.h"

#include <cstdio>

#include "conversions.h"
#include "forms/presentation/presentation.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kDrawnClass[] = L"FormsPicture";

}  // namespace

LRESULT CALLBACK drawn_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* view =
            static_cast<DrawnView*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        view->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    if (auto* view = reinterpret_cast<DrawnView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return view->message(message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

View::Look DrawnView::look() const {
    static const bool registered = [] {
        WNDCLASSEXW drawn{};
        drawn.cbSize = sizeof drawn;
        drawn.lpfnWndProc = drawn_procedure;
        drawn.hInstance = GetModuleHandleW(nullptr);
        drawn.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        drawn.lpszClassName = kDrawnClass;
        return RegisterClassExW(&drawn) != 0;
    }();
    (void)registered;
    // The sunken edge is the inner border that the runtime measures inside from.
    return {kDrawnClass,
            WS_CLIPCHILDREN,
            static_cast<DWORD>(presentation::inner_border(control_) > 0 ? WS_EX_CLIENTEDGE : 0),
            {}};
}

LRESULT DrawnView::pass(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void DrawnView::redraw() {
    kept_.reset();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void DrawnView::update(Prop prop) {
    if (moves_control(prop) || prop == Prop::Visible || prop == Prop::Enabled) {
        return View::update(prop);
    }
    redraw();
}

void DrawnView::rescaled() {
    kept_.reset();
    View::rescaled();
}

std::optional<LRESULT> DrawnView::own_message(UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the painting covers it all
        case WM_PAINT:
            paint();
            return 0;
        case WM_LBUTTONDOWN:
            if (can_take_focus(control_.kind())) SetFocus(hwnd_);
            return 0;
        case WM_LBUTTONUP:
            if (!host_.ended()) runtime().user_click(control_);
            return 0;
        default:
            return std::nullopt;
    }
}

void DrawnView::paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    RECT client;
    GetClientRect(hwnd_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width > 0 && height > 0) {
        if (!kept_ || kept_width_ != width || kept_height_ != height) {
            Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
            {
                GdiplusPainter painter(canvas);
                painter.paint({painter_colour(under())});
                draw(painter, width, height);
                if (const auto failure = painter.failure()) {
                    std::fprintf(stderr, "%s: cannot draw %s: %s\n", host_.program().c_str(),
                                 control_.name().c_str(), failure->c_str());
                }
            }
            HBITMAP bitmap = nullptr;
            canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0), &bitmap);
            kept_.reset(bitmap);
            kept_width_ = width;
            kept_height_ = height;
        }
        HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ previous = SelectObject(memory, kept_.get());
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        decorate(dc, client);
    }
    EndPaint(hwnd_, &paint);
}

}  // namespace forms::win32
