// Reads the running program's window as a Windows screen reader does, through MSAA, for the
// real-window tests under Wine.
//   msaa_probe tree CAPTION      one line per window's client object, depth first through the
//                                child windows: depth, role, state, name, value, description
//   msaa_probe events CAPTION SECONDS   for SECONDS, one line per WinEvent of the window's
//                                process: the event's name, then the object's role and name
//   msaa_probe hit CAPTION X Y   the object at screen point X, Y: its role and name
// Fields are separated by tabs; a field's tabs and line breaks are written as spaces.
#include <initguid.h>
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text, int length) {
    if (text == nullptr || length <= 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    for (char& c : bytes) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return bytes;
}

std::string text_of(BSTR text) {
    std::string out = utf8(text, text != nullptr ? static_cast<int>(SysStringLen(text)) : 0);
    SysFreeString(text);
    return out;
}

struct Read {
    long role = -1, state = 0;
    std::string name, value, description;
};

Read read(IAccessible* object, long child_id) {
    Read read;
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = child_id;
    VARIANT out;
    VariantInit(&out);
    if (SUCCEEDED(object->get_accRole(child, &out)) && out.vt == VT_I4) read.role = out.lVal;
    VariantClear(&out);
    if (SUCCEEDED(object->get_accState(child, &out)) && out.vt == VT_I4) read.state = out.lVal;
    VariantClear(&out);
    BSTR text = nullptr;
    if (object->get_accName(child, &text) == S_OK) read.name = text_of(text);
    text = nullptr;
    if (object->get_accValue(child, &text) == S_OK) read.value = text_of(text);
    text = nullptr;
    if (object->get_accDescription(child, &text) == S_OK) read.description = text_of(text);
    return read;
}

void tree(HWND hwnd, int depth) {
    IAccessible* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                             IID_IAccessible, reinterpret_cast<void**>(&object)))) {
        const Read r = read(object, CHILDID_SELF);
        std::printf("%d\t%ld\t%ld\t%s\t%s\t%s\n", depth, r.role, r.state, r.name.c_str(),
                    r.value.c_str(), r.description.c_str());
        object->Release();
    }
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        tree(child, depth + 1);
    }
}

const char* event_name(DWORD event) {
    switch (event) {
        case EVENT_OBJECT_SHOW:
            return "show";
        case EVENT_OBJECT_HIDE:
            return "hide";
        case EVENT_OBJECT_FOCUS:
            return "focus";
        case EVENT_OBJECT_STATECHANGE:
            return "state";
        case EVENT_OBJECT_NAMECHANGE:
            return "name";
        case EVENT_OBJECT_VALUECHANGE:
            return "value";
        case 0x8019:
            return "live-region";
        default:
            return nullptr;
    }
}

DWORD watched = 0;  // the program's process

void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object_id, LONG child_id, DWORD,
                    DWORD) {
    const char* name = event_name(event);
    if (name == nullptr || hwnd == nullptr) return;
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != watched) return;
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    Read r;
    if (SUCCEEDED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object_id),
                                            static_cast<DWORD>(child_id), &object, &child))) {
        r = read(object, child.vt == VT_I4 ? child.lVal : CHILDID_SELF);
        object->Release();
    }
    std::printf("%s\t%ld\t%s\n", name, r.role, r.name.c_str());
    std::fflush(stdout);
}

int usage() {
    std::fprintf(stderr,
                 "usage: msaa_probe tree CAPTION | events CAPTION SECONDS | hit CAPTION X Y\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return usage();
    const std::wstring what = argv[1];
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    HWND window = FindWindowW(nullptr, argv[2]);
    if (window == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    if (what == L"tree") {
        tree(window, 0);
    } else if (what == L"events" && argc == 4) {
        GetWindowThreadProcessId(window, &watched);
        // Every process's events, told apart in `heard`: Wine delivers none to a hook that
        // names the process.
        HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, heard, 0, 0,
                                             WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
        if (hook == nullptr) return 1;
        std::printf("listening\n");
        std::fflush(stdout);
        const ULONGLONG end = GetTickCount64() + 1000ull * static_cast<ULONGLONG>(_wtoi(argv[3]));
        for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now),
                                      QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        UnhookWinEvent(hook);
    } else if (what == L"hit" && argc == 5) {
        IAccessible* object = nullptr;
        VARIANT child;
        VariantInit(&child);
        if (FAILED(AccessibleObjectFromPoint(POINT{_wtoi(argv[3]), _wtoi(argv[4])}, &object,
                                             &child))) {
            std::printf("nothing\n");
            return 1;
        }
        const Read r = read(object, child.vt == VT_I4 ? child.lVal : CHILDID_SELF);
        std::printf("%ld\t%s\n", r.role, r.name.c_str());
        object->Release();
    } else {
        return usage();
    }
    std::fflush(stdout);
    CoUninitialize();
    return 0;
}
