// Reads the running Sample's window from outside, as Windows shows it, for the real-window tests
// under Wine; and puts text on the clipboard for the paste tests.
//   win32_probe dump CAPTION   one line for the window, then one per control window
//   win32_probe clip BYTES [lines]   BYTES letters on the clipboard; with "lines", a line
//                                    break ("\r\n") ends every 64 characters
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::wstring text_of(HWND hwnd) {
    const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// The text on one line: backslash, newline and carriage return escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

HWND focus_of(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void describe(HWND hwnd, HWND focus) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    RECT box;
    GetWindowRect(hwnd, &box);
    const std::string text = utf8(text_of(hwnd));
    const bool scroll_bar = std::wstring(name) == L"ScrollBar";
    std::printf(
        "id=%d class=%s visible=%d enabled=%d check=%d pos=%d focus=%d "
        "box=%ld,%ld,%ld,%ld bytes=%zu text=%s\n",
        GetDlgCtrlID(hwnd), utf8(name).c_str(), IsWindowVisible(hwnd) ? 1 : 0,
        IsWindowEnabled(hwnd) ? 1 : 0, static_cast<int>(SendMessageW(hwnd, BM_GETCHECK, 0, 0)),
        scroll_bar ? GetScrollPos(hwnd, SB_CTL) : 0, hwnd == focus ? 1 : 0, box.left, box.top,
        box.right - box.left, box.bottom - box.top, text.size(),
        escaped(text.substr(0, 200)).c_str());
}

int dump(const wchar_t* caption) {
    HWND window = FindWindowW(nullptr, caption);
    if (window == nullptr) {
        std::printf("none\n");
        return 1;
    }
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("window client=%ld,%ld origin=%ld,%ld dpi=%u\n", client.right, client.bottom,
                origin.x, origin.y, GetDpiForWindow(window));
    const HWND focus = focus_of(window);
    EnumChildWindows(
        window,
        [](HWND child, LPARAM focused) -> BOOL {
            describe(child, reinterpret_cast<HWND>(focused));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(focus));
    return 0;
}

int clip(long count, bool lines) {
    if (count < 0) return 2;
    const std::size_t bytes = (static_cast<std::size_t>(count) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return 1;
    auto* text = static_cast<wchar_t*>(GlobalLock(memory));
    for (long i = 0; i < count; ++i) {
        const long column = i % 64;
        text[i] = lines && column == 62   ? L'\r'
                  : lines && column == 63 ? L'\n'
                                          : static_cast<wchar_t>(L'a' + i % 26);
    }
    text[count] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    std::printf(set ? "ok\n" : "failed\n");
    return set ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"dump" && argc == 3) return dump(argv[2]);
    if (command == L"clip" && (argc == 3 || (argc == 4 && std::wstring(argv[3]) == L"lines"))) {
        return clip(std::wcstol(argv[2], nullptr, 10), argc == 4);
    }
    std::fprintf(stderr, "usage: win32_probe dump CAPTION | clip BYTES [lines]\n");
    return 2;
}
