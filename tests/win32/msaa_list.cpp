// Reads a window's list box as a Windows screen reader reads it, for the events window's tests
// under Wine:
//   msaa_list CAPTION   "list ROLE NAME COUNT" for the list's MSAA object, "item ROLE STATE NAME"
//                       per item it has, then "line TEXT" per line of the list box itself
//                       (LB_GETTEXT, where Windows' own list box object reads its items: Wine
//                       8's oleacc gives a list box no items) and "selected INDEX"
// Texts are written as they are, on one line each (a line break as a space).
#include <initguid.h>
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(BSTR text) {
    if (text == nullptr) return {};
    const int length = static_cast<int>(SysStringLen(text));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    SysFreeString(text);
    for (char& c : bytes) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return bytes;
}

VARIANT child(long id) {
    VARIANT which;
    VariantInit(&which);
    which.vt = VT_I4;
    which.lVal = id;
    return which;
}

long number(IAccessible* object, long id, HRESULT (IAccessible::*get)(VARIANT, VARIANT*)) {
    VARIANT out;
    VariantInit(&out);
    const long value =
        SUCCEEDED((object->*get)(child(id), &out)) && out.vt == VT_I4 ? out.lVal : -1;
    VariantClear(&out);
    return value;
}

std::string name(IAccessible* object, long id) {
    BSTR text = nullptr;
    return object->get_accName(child(id), &text) == S_OK ? utf8(text) : std::string();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: msaa_list CAPTION\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    HWND window = FindWindowW(nullptr, argv[1]);
    HWND list = window != nullptr ? FindWindowExW(window, nullptr, L"ListBox", nullptr) : nullptr;
    if (list == nullptr) {
        std::printf("none\n");
        return 1;
    }
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(list, OBJID_CLIENT, IID_IAccessible,
                                          reinterpret_cast<void**>(&object)))) {
        std::printf("no object\n");
        return 1;
    }
    long count = 0;
    if (FAILED(object->get_accChildCount(&count))) count = -1;
    std::printf("list %ld %s %ld\n", number(object, CHILDID_SELF, &IAccessible::get_accRole),
                name(object, CHILDID_SELF).c_str(), count);
    for (long id = 1; id <= count; ++id) {
        std::printf("item %ld %ld %s\n", number(object, id, &IAccessible::get_accRole),
                    number(object, id, &IAccessible::get_accState), name(object, id).c_str());
    }
    object->Release();
    CoUninitialize();
    const auto lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < lines; ++i) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        std::printf("line %s\n", utf8(text).c_str());
    }
    std::printf("selected %ld\n", static_cast<long>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
    return 0;
}
