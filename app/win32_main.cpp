// Sample's entry on Windows: answers /?, --help and --version in the console it was started
// from (or in a message box when there is none), or hands the program to the forms runtime,
// with the runtime's event log shown where the command line asks.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "forms/event_wording.h"
#include "forms/win32/start.h"
#include "project.h"
#include "trace_output.h"

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring utf16(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Writes to a standard handle that leads somewhere (a console, a file, a pipe); false when it
// leads nowhere.
bool write_to(DWORD which, const std::string& text) {
    if (text.empty()) return true;
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = utf16(text);
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN) return false;
    // A file or a pipe gets Windows' line ends.
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
        lines += text[i];
    }
    return WriteFile(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) !=
           0;
}

// A program of the windows subsystem has no console of its own: it answers on the handles it
// was given (a redirection), else in the console of the program that started it, else in a
// message box.
void answer(const std::string& out, const std::string& err, bool failed) {
    const bool given = (out.empty() || write_to(STD_OUTPUT_HANDLE, out)) &&
                       (err.empty() || write_to(STD_ERROR_HANDLE, err));
    if (given) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            SetStdHandle(STD_OUTPUT_HANDLE, console);
            SetStdHandle(STD_ERROR_HANDLE, console);
            if (write_to(STD_OUTPUT_HANDLE, "\n" + out + err)) return;
        }
    }
    MessageBoxW(nullptr, utf16(out + err).c_str(), L"Sample",
                MB_OK | (failed ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    forms::win32::phase("main");
    // The arguments as the C runtime split them for the wide entry: shell32's splitter would
    // load shell32 and what it needs at every start, for this alone.
    std::vector<std::string> arguments;
    for (int i = 0; i < __argc; ++i) {
        // The Windows way to ask for help.
        arguments.push_back(i > 0 && std::wstring(__wargv[i]) == L"/?" ? "--help"
                                                                       : utf8(__wargv[i]));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    sample::Options options;
    if (const auto status = sample::handle_command_line(pointers, out, err, options)) {
        answer(out.str(), err.str(), *status != 0);
        return *status;
    }
    forms::win32::StartOptions start;
    start.events_window = options.events;
    std::optional<forms::LogWriter> trace;
    if (options.trace != sample::Options::Trace::Off) {
        trace.emplace(options.trace == sample::Options::Trace::Json
                          ? forms::LogWriter::Format::Json
                          : forms::LogWriter::Format::Text,
                      sample::write_trace_line);
        start.observers.push_back(&*trace);
    }
    forms::win32::start(sample::project(), std::move(start));
}
