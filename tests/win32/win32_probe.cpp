// Reads the running Sample's window from outside, as Windows shows it, for the real-window tests
// under Wine; and puts text on the clipboard for the paste tests.
//   win32_probe dump CAPTION   one line for the window, then one per control window
//   win32_probe clip BYTES [lines]   text of BYTES bytes (as the runtime counts them) on the
//                                    clipboard: letters, and with "lines" a line break ("\r\n"
//                                    on the clipboard, one byte to the runtime) as every 64th
//   win32_probe hscroll CAPTION ID REQUEST POSITION   sends the parent of control ID the
//                                    WM_HSCROLL its scroll bar sends for REQUEST (an SB_ code)
//   win32_probe dpi CAPTION DPI LEFT TOP RIGHT BOTTOM   sends the window WM_DPICHANGED for DPI
//                                    with that suggested rectangle
//   win32_probe message CAPTION NAME WPARAM   sends the window the registered message NAME
// A window that does not answer within kAnswer is reported busy, not waited for: the tests poll
// again.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kAnswer = 5000;  // ms

struct Busy {};

LRESULT ask(HWND hwnd, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswer,
                             &result)) {
        throw Busy{};
    }
    return static_cast<LRESULT>(result);
}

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
    const LRESULT length = ask(hwnd, WM_GETTEXTLENGTH);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = ask(hwnd, WM_GETTEXT, static_cast<WPARAM>(length + 1),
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
    const bool edit = std::wstring(name) == L"Edit";
    DWORD start = 0, end = 0;
    if (edit)
        ask(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int undo = edit ? static_cast<int>(ask(hwnd, EM_CANUNDO)) : 0;
    std::printf(
        "id=%d class=%s visible=%d enabled=%d check=%d pushed=%d pos=%d focus=%d "
        "box=%ld,%ld,%ld,%ld sel=%lu,%lu undo=%d bytes=%zu text=%s\n",
        GetDlgCtrlID(hwnd), utf8(name).c_str(), IsWindowVisible(hwnd) ? 1 : 0,
        IsWindowEnabled(hwnd) ? 1 : 0, static_cast<int>(ask(hwnd, BM_GETCHECK)),
        (ask(hwnd, BM_GETSTATE) & BST_PUSHED) != 0 ? 1 : 0,
        scroll_bar ? GetScrollPos(hwnd, SB_CTL) : 0, hwnd == focus ? 1 : 0, box.left, box.top,
        box.right - box.left, box.bottom - box.top, start, end, undo, text.size(),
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
    const HWND focus = focus_of(window);
    // Gathered first: a window too busy to answer gives no partial dump.
    std::vector<HWND> children;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    RECT outer;
    GetWindowRect(window, &outer);
    std::printf("window client=%ld,%ld origin=%ld,%ld outer=%ld,%ld,%ld,%ld dpi=%u\n", client.right,
                client.bottom, origin.x, origin.y, outer.left, outer.top, outer.right, outer.bottom,
                GetDpiForWindow(window));
    try {
        for (HWND child : children) describe(child, focus);
    } catch (const Busy&) {
        std::printf("busy\n");
        return 1;
    }
    return 0;
}

int clip(long count, bool lines) {
    if (count < 0) return 2;
    std::wstring text;
    for (long i = 0; i < count; ++i) {
        if (lines && i % 64 == 63) {
            text += L"\r\n";
        } else {
            text += static_cast<wchar_t>(L'a' + i % 26);
        }
    }
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return 1;
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    std::printf(set ? "ok\n" : "failed\n");
    return set ? 0 : 1;
}

HWND child_with_id(HWND window, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != wanted->id) return TRUE;
            wanted->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int hscroll(const wchar_t* caption, int id, int request, int position) {
    HWND window = FindWindowW(nullptr, caption);
    HWND bar = window != nullptr ? child_with_id(window, id) : nullptr;
    if (bar == nullptr) {
        std::printf("none\n");
        return 1;
    }
    try {
        ask(GetParent(bar), WM_HSCROLL, MAKEWPARAM(request, position),
            reinterpret_cast<LPARAM>(bar));
    } catch (const Busy&) {
        std::printf("busy\n");
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

int dpi_changed(const wchar_t* caption, int dpi, const RECT& suggested) {
    HWND window = FindWindowW(nullptr, caption);
    if (window == nullptr) {
        std::printf("none\n");
        return 1;
    }
    // The suggested rectangle lives in the program's memory, as the system's would.
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
    void* remote = process ? VirtualAllocEx(process, nullptr, sizeof suggested,
                                            MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                           : nullptr;
    if (remote == nullptr ||
        !WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
        std::printf("failed\n");
        return 1;
    }
    try {
        ask(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    } catch (const Busy&) {
        std::printf("busy\n");
        return 1;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    std::printf("ok\n");
    return 0;
}

int registered(const wchar_t* caption, const wchar_t* name, WPARAM wparam) {
    HWND window = FindWindowW(nullptr, caption);
    if (window == nullptr) {
        std::printf("none\n");
        return 1;
    }
    try {
        ask(window, RegisterWindowMessageW(name), wparam);
    } catch (const Busy&) {
        std::printf("busy\n");
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"dump" && argc == 3) return dump(argv[2]);
    if (command == L"clip" && (argc == 3 || (argc == 4 && std::wstring(argv[3]) == L"lines"))) {
        return clip(std::wcstol(argv[2], nullptr, 10), argc == 4);
    }
    if (command == L"hscroll" && argc == 6) {
        return hscroll(argv[2], std::wcstol(argv[3], nullptr, 10),
                       std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10));
    }
    if (command == L"dpi" && argc == 8) {
        const RECT suggested{std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10),
                             std::wcstol(argv[6], nullptr, 10), std::wcstol(argv[7], nullptr, 10)};
        return dpi_changed(argv[2], std::wcstol(argv[3], nullptr, 10), suggested);
    }
    if (command == L"message" && argc == 5) {
        return registered(argv[2], argv[3], std::wcstoul(argv[4], nullptr, 10));
    }
    std::fprintf(stderr,
                 "usage: win32_probe dump CAPTION | clip BYTES [lines] | hscroll CAPTION ID "
                 "REQUEST POSITION | dpi CAPTION DPI LEFT TOP RIGHT BOTTOM | message CAPTION "
                 "NAME WPARAM\n");
    return 2;
}
