// Sample's window written directly on Win32, for comparison with Sample.exe under Wine: the same
// 27 controls in the same places, faces, sizes and colours at 96 DPI, with a multi-line edit and
// six hidden image windows, and Sample.exe's manifest (win32_baseline.manifest: the version-6
// common controls, per-monitor DPI awareness), so that its controls are the same ones. With --timer
// it starts an empty 100 ms SetTimer and does nothing on its ticks, the peer the running ball's CPU
// use is measured against. With FORMS_PHASES set it says on standard error when each step of its
// start-up ended, as Sample.exe does, so that the benchmark can set the two side by side.
//   win32_baseline [--timer]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The same line as Sample.exe's: the step, ms since the process was made, its CPU time by then.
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

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);
HBRUSH blue_brush, yellow_brush, grey_brush, white_brush;
HWND label;

LRESULT CALLBACK ball_box(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, yellow_brush);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(dc, red);
        Ellipse(dc, 8, 252, 41, 285);
        SelectObject(dc, old);
        DeleteObject(red);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, blue_brush);
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            SetBkColor(reinterpret_cast<HDC>(wparam),
                       reinterpret_cast<HWND>(lparam) == label ? RGB(255, 255, 255) : kGrey);
            return reinterpret_cast<LRESULT>(reinterpret_cast<HWND>(lparam) == label ? white_brush
                                                                                     : grey_brush);
        case WM_TIMER:
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

HFONT font(int points, int weight, const wchar_t* face) {
    return CreateFontW(-MulDiv(points, 96, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, face);
}

HWND child(HWND parent, const wchar_t* type, const wchar_t* text, DWORD style, int x, int y, int w,
           int h, HFONT face) {
    HWND made = CreateWindowExW(std::wstring(type) == L"EDIT" ? WS_EX_CLIENTEDGE : 0, type, text,
                                WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (face) SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(face), FALSE);
    return made;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
    phase("main");
    blue_brush = CreateSolidBrush(kBlue);
    yellow_brush = CreateSolidBrush(kYellow);
    grey_brush = CreateSolidBrush(kGrey);
    white_brush = CreateSolidBrush(RGB(255, 255, 255));
    WNDCLASSW form{};
    form.lpfnWndProc = window;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.lpszClassName = L"Baseline";
    RegisterClassW(&form);
    WNDCLASSW box{};
    box.lpfnWndProc = ball_box;
    box.hInstance = instance;
    box.lpszClassName = L"BaselineBall";
    RegisterClassW(&box);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT outer{0, 0, 386, 340};
    AdjustWindowRect(&outer, style, FALSE);
    HWND main =
        CreateWindowW(L"Baseline", L"Lumora - Sample", style, 210, 183, outer.right - outer.left,
                      outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    phase("window");
    HFONT regular = font(10, 400, L"MS Sans Serif");
    HFONT bold = font(10, 700, L"MS Sans Serif");
    HFONT large = font(12, 400, L"MS Sans Serif");
    HFONT beep = font(12, 700, L"Arial");

    HWND colours = child(main, L"BUTTON", L"Color", BS_GROUPBOX, 136, 184, 185, 73, bold);
    child(colours, L"BUTTON", L"Black", BS_RADIOBUTTON | WS_TABSTOP, 96, 40, 81, 25, regular);
    child(colours, L"BUTTON", L"Green", BS_RADIOBUTTON | WS_TABSTOP, 96, 16, 81, 25, regular);
    child(colours, L"BUTTON", L"Red", BS_RADIOBUTTON | WS_TABSTOP, 16, 40, 81, 25, regular);
    HWND blue =
        child(colours, L"BUTTON", L"Blue", BS_RADIOBUTTON | WS_TABSTOP, 16, 16, 81, 25, regular);
    SendMessageW(blue, BM_SETCHECK, BST_CHECKED, 0);
    child(main, L"BUTTON", L"Start", BS_PUSHBUTTON | WS_TABSTOP, 328, 304, 49, 33, regular);
    CreateWindowExW(WS_EX_CLIENTEDGE, L"BaselineBall", L"", WS_CHILD | WS_VISIBLE, 328, 8, 49, 289,
                    main, nullptr, instance, nullptr);
    HWND pick = child(main, L"BUTTON", L"Pick a Number", BS_GROUPBOX, 8, 184, 121, 73, bold);
    child(pick, L"SCROLLBAR", L"", SBS_HORZ | WS_TABSTOP, 24, 48, 73, 17, nullptr);
    label = child(pick, L"STATIC", L"0", SS_CENTER | WS_BORDER, 24, 24, 73, 25, large);
    HWND toys = child(main, L"BUTTON", L"Toys", BS_GROUPBOX, 8, 8, 89, 169, bold);
    const wchar_t* names[] = {L"Top", L"Trike", L"Wagon", L"Doll", L"Bear", L"Ball"};
    const int tops[] = {88, 136, 112, 64, 40, 16};
    for (int i = 0; i < 6; ++i) {
        child(toys, L"BUTTON", names[i], BS_3STATE | WS_TABSTOP, 8, tops[i], 73, 25, regular);
    }
    child(main, L"EDIT", L"",
          ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, 8, 264, 185, 73,
          regular);
    child(main, L"BUTTON", L"Beep!", BS_PUSHBUTTON | WS_TABSTOP, 232, 272, 65, 33, beep);
    const int image_places[][2] = {{248, 104}, {176, 104}, {176, 16},
                                   {104, 104}, {248, 16},  {104, 16}};
    for (const auto& place : image_places) {
        CreateWindowExW(0, L"BaselineBall", L"", WS_CHILD, place[0], place[1], 65, 73, main,
                        nullptr, instance, nullptr);
    }
    phase("controls");
    if (command_line != nullptr && std::wstring(command_line) == L"--timer") {
        SetTimer(main, 1, 100, nullptr);
    }
    ShowWindow(main, SW_SHOWNORMAL);
    phase("shown");
    UpdateWindow(main);
    phase("painted");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
