#include <windows.h>

#include <string>

#include "trace_output.h"

namespace sample {

namespace {

std::wstring utf16(std::string_view text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

bool leads_somewhere(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           (GetConsoleMode(handle, &mode) || GetFileType(handle) != FILE_TYPE_UNKNOWN);
}

// Standard output as it was given (a redirection), else the console of the program that
// started this one; null when there is neither.
HANDLE trace_handle() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (leads_somewhere(out)) return out;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
    out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return nullptr;
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    if (!leads_somewhere(GetStdHandle(STD_ERROR_HANDLE))) SetStdHandle(STD_ERROR_HANDLE, out);
    return out;
}

std::string reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.')) {
        wide.pop_back();
    }
    if (wide.empty()) return "error " + std::to_string(error);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

bool write_all(HANDLE handle, std::string_view bytes, DWORD& error) {
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = utf16(bytes);
        DWORD written = 0;
        if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                          nullptr)) {
            return true;
        }
        error = GetLastError();
        return false;
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (written == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void say_stopped(const std::string& why) {
    const std::string text = "Sample: the trace stops: " + why + "\r\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD ignored = 0;
    if (leads_somewhere(err)) write_all(err, text, ignored);
}

}  // namespace

bool write_trace_line(std::string_view line) {
    static const HANDLE out = trace_handle();
    if (out == nullptr) {
        say_stopped("there is no standard output");
        return false;
    }
    std::string bytes;
    if (line.ends_with('\n') && !line.ends_with("\r\n")) {
        line.remove_suffix(1);
        bytes.append(line).append("\r\n");
    } else {
        bytes.append(line);
    }
    DWORD error = 0;
    if (write_all(out, bytes, error)) return true;
    say_stopped(reason(error));
    return false;
}

}  // namespace sample
