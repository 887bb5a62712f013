// The floor of Sample.exe's running ball on plain Win32: a window of Sample's size and blue
// surface with the ball's yellow box at the same place, and a 33 px red disc that moves in it
// every 100 ms as Sample's ball does (one fiftieth of the box's inner height a tick, back with
// the beep at each edge). Each tick invalidates only the damaged rectangle, where the disc was
// and is, and the paint draws the box and a GDI Ellipse there: nothing else.
//   win32_disc
#include <windows.h>

namespace {

constexpr int kBoxX = 328, kBoxY = 8, kBoxW = 49, kBoxH = 289, kBorder = 2;
constexpr int kDisc = 33, kDiscX = kBoxX + kBorder + 8, kStepsPerHeight = 50;
constexpr double kInner = kBoxH - 2 * kBorder, kBottom = kInner - kDisc;

HBRUSH yellow_brush, red_brush, grey_brush;
double top = 104 - kBorder, direction = -1;

int disc_y() { return kBoxY + kBorder + static_cast<int>(top); }

RECT disc_rect() {
    const int y = disc_y();
    return RECT{kDiscX, y, kDiscX + kDisc, y + kDisc};
}

LRESULT CALLBACK window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            const RECT box{kBoxX, kBoxY, kBoxX + kBoxW, kBoxY + kBoxH};
            const RECT inside{kBoxX + kBorder, kBoxY + kBorder, kBoxX + kBoxW - kBorder,
                              kBoxY + kBoxH - kBorder};
            RECT area;
            // A tick's damage lies inside the box: the border only for a whole paint.
            const bool inner_only =
                IntersectRect(&area, &paint.rcPaint, &inside) && EqualRect(&area, &paint.rcPaint);
            if (!inner_only) FrameRect(dc, &box, grey_brush);
            if (IntersectRect(&area, &paint.rcPaint, &inside)) FillRect(dc, &area, yellow_brush);
            const RECT disc = disc_rect();
            if (IntersectRect(&area, &paint.rcPaint, &disc)) {
                HGDIOBJ old_brush = SelectObject(dc, red_brush);
                HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
                Ellipse(dc, disc.left, disc.top, disc.right + 1, disc.bottom + 1);
                SelectObject(dc, old_pen);
                SelectObject(dc, old_brush);
            }
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_TIMER: {
            const RECT before = disc_rect();
            top += direction * kInner / kStepsPerHeight;
            if (top < 0 || top > kBottom) {
                top = top < 0 ? 0 : kBottom;
                direction = -direction;
                MessageBeep(MB_OK);
            }
            const RECT after = disc_rect();
            if (!EqualRect(&before, &after)) {
                RECT damage;
                UnionRect(&damage, &before, &after);
                InvalidateRect(hwnd, &damage, FALSE);
            }
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    yellow_brush = CreateSolidBrush(RGB(255, 255, 0));
    red_brush = CreateSolidBrush(RGB(255, 0, 0));
    grey_brush = CreateSolidBrush(RGB(128, 128, 128));
    WNDCLASSW form{};
    form.lpfnWndProc = window;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    form.lpszClassName = L"Disc";
    RegisterClassW(&form);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, 386, 340};
    AdjustWindowRect(&outer, style, FALSE);
    // Named as Sample.exe's window is, so that the benchmark finds either the same way.
    HWND main =
        CreateWindowW(L"Disc", L"Lumora - Sample", style, 210, 183, outer.right - outer.left,
                      outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    SetTimer(main, 1, 100, nullptr);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
