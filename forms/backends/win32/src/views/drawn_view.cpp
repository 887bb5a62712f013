/*
 * Paints a control from a bitmap kept at its current size, and lets a drawn container paint
 * suitable children in its own paint. Changes do not draw at once: they drop the bitmap if it is
 * stale and invalidate a rectangle, and the next WM_PAINT redraws what is missing and copies the
 * damaged part. For a child with `drawn_by_` set, the rectangle is invalidated in the container's
 * window, and `placed_` tells both sides where the child is.
 */
#include "views/drawn_view.h"

#include <cstdio>

#include "conversions.h"
#include "forms/placement.h"
#include "forms/presentation/presentation.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kDrawnClass[] = L"FormsPicture";

}  // namespace

LRESULT CALLBACK drawn_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* view =
            static_cast<DrawnView*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        // Set here, during creation, so that the view's handlers can already use `hwnd_` for this
        // message and those that follow.
        view->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    if (auto* view = reinterpret_cast<DrawnView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        // The view still gets this last message, but nothing after it can reach the view through
        // the window.
        if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return view->message(message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

View::Look DrawnView::look() const {
    // The static initialiser registers the class once per process, however many views ask for
    // their look.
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

void DrawnView::created() {
    // `drawn_by_` stays null, and the window paints itself, unless the kind allows it and the
    // container's view is a DrawnView too.
    if (!container_may_draw()) return;
    drawn_by_ = dynamic_cast<const DrawnView*>(host_.view_of(*control_.container()));
    if (drawn_by_ == nullptr) return;
    // No pixels of its own: it neither paints nor clips its container, which draws it.
    SetWindowRgn(hwnd_, CreateRectRgn(0, 0, 0, 0), FALSE);
    placed_ = local_pixel_bounds(control_, host_.twips_per_pixel());
}

// The box is in the container's client pixels, and `drawn_by_` must be set: callers test it first.
void DrawnView::damage(const PixelRect& box) const {
    const RECT area{box.x, box.y, box.x + box.width, box.y + box.height};
    InvalidateRect(drawn_by_->hwnd(), &area, FALSE);
}

void DrawnView::redraw() {
    kept_.reset();
    if (drawn_by_ != nullptr) {
        damage(placed_);
    } else {
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void DrawnView::update(Prop prop) {
    if (drawn_by_ != nullptr && moves_control(prop)) {
        // The window is neither copied nor repainted by the move: the container repaints where
        // the control was and is, in one rectangle when the two meet (a tick of the ball).
        const PixelRect before = placed_;
        placed_ = place(SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
        // The bitmap depends on size, not position, so a plain move reuses it.
        if (placed_.width != before.width || placed_.height != before.height) kept_.reset();
        RECT was{before.x, before.y, before.x + before.width, before.y + before.height};
        const RECT now{placed_.x, placed_.y, placed_.x + placed_.width, placed_.y + placed_.height};
        RECT both;
        // A 20 by 20 box going from 10,10 to 14,10 overlaps itself, so one area from 10,10 to
        // 34,30 is invalidated. Boxes that do not meet are invalidated separately, which spares
        // the space between them.
        if (IntersectRect(&both, &was, &now)) {
            UnionRect(&was, &was, &now);
        } else {
            InvalidateRect(drawn_by_->hwnd(), &now, FALSE);
        }
        InvalidateRect(drawn_by_->hwnd(), &was, FALSE);
        return;
    }
    if (moves_control(prop) || prop == Prop::Visible || prop == Prop::Enabled) {
        // The bitmap is not dropped here; if the control's own window changed size, `kept` notices
        // at the next paint.
        View::update(prop);
        if (drawn_by_ != nullptr) damage(placed_);
        return;
    }
    redraw();
}

void DrawnView::rescaled() {
    // Dropped even if the pixel size should come out the same, since a drawing may depend on the
    // scale, as an image's look does.
    kept_.reset();
    View::rescaled();
    if (drawn_by_ != nullptr) {
        placed_ = local_pixel_bounds(control_, host_.twips_per_pixel());
        damage(placed_);
    }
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

// Size is the only thing compared, so any other change to the drawing must reset `kept_` first, as
// `redraw` does. The handle returned stays owned by the view and must not be deleted by the
// caller.
HBITMAP DrawnView::kept(int width, int height) {
    if (kept_ && kept_width_ == width && kept_height_ == height) return kept_.get();
    Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
    {
        // The inner scope ends the painter before the canvas is converted to a GDI bitmap. A
        // failure is reported but what was drawn is still kept, so the message is not repeated at
        // every repaint.
        GdiplusPainter painter(canvas);
        painter.paint({painter_colour(under())});
        draw(painter, width, height);
        if (const auto failure = painter.failure()) {
            std::fprintf(stderr, "%s: cannot draw %s: %s\n", host_.program().c_str(),
                         control_.name().c_str(), failure->c_str());
        }
    }
    // If the conversion fails this stays null: `blit` then copies nothing, and the next paint
    // tries again.
    HBITMAP bitmap = nullptr;
    canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0), &bitmap);
    kept_.reset(bitmap);
    kept_width_ = width;
    kept_height_ = height;
    return kept_.get();
}

namespace {

// The part `area` of `dc` from `bitmap`, whose corner is at `x`, `y` of `dc`.
void blit(HDC dc, HDC memory, HBITMAP bitmap, const RECT& area, int x, int y) {
    if (bitmap == nullptr) return;
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    // The source offset is the area's corner relative to the bitmap's: with the bitmap at x = 40
    // and the area starting at 50, copying starts at its column 10.
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory,
           area.left - x, area.top - y, SRCCOPY);
    // The bitmap must leave the DC before it can be deleted or the DC destroyed.
    SelectObject(memory, previous);
}

}  // namespace

void DrawnView::draw_children(HDC dc, HDC memory, const RECT& area) {
    // Bottom first: the first in the reading order is on top, as the windows are ordered.
    const std::vector<Control*> order = screen_order(control_.children(), host_.twips_per_pixel());
    for (auto child = order.rbegin(); child != order.rend(); ++child) {
        auto* view = dynamic_cast<DrawnView*>(host_.view_of(**child));
        // Children that paint in their own windows are skipped, as are hidden ones, whose place
        // then shows the container's drawing.
        if (view == nullptr || view->drawn_by_ != this || !visible(**child)) continue;
        const PixelRect& box = view->placed_;
        const RECT there{box.x, box.y, box.x + box.width, box.y + box.height};
        RECT part;
        if (box.width <= 0 || box.height <= 0 || !IntersectRect(&part, &there, &area)) continue;
        blit(dc, memory, view->kept(box.width, box.height), part, box.x, box.y);
    }
}

void DrawnView::paint() {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even when nothing is drawn, since they validate the window;
    // otherwise WM_PAINT would keep coming.
    HDC dc = BeginPaint(hwnd_, &paint);
    RECT client;
    GetClientRect(hwnd_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    RECT area;
    // A control its container draws has nothing to paint here.
    if (drawn_by_ == nullptr && width > 0 && height > 0 &&
        IntersectRect(&area, &paint.rcPaint, &client)) {
        HDC memory = CreateCompatibleDC(dc);
        // The order is the stacking: own drawing, then decoration, then children on top. Each
        // child's bitmap is selected into the same memory DC in turn.
        blit(dc, memory, kept(width, height), area, 0, 0);
        decorate(dc, client);
        draw_children(dc, memory, area);
        DeleteDC(memory);
    }
    EndPaint(hwnd_, &paint);
}

}  // namespace forms::win32
