// windows.h must come before shellapi.h.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console.h"

namespace agenda {

namespace {

std::string utf8_of(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n - 1));
    return s;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < count; ++i) args.push_back(utf8_of(wide[i]));
    LocalFree(wide);
    return args;
}

Utf8Console::Utf8Console() {
    // Without a console (output redirected from a service, say) there is nothing to change.
    const UINT output = GetConsoleOutputCP();
    if (output != 0 && output != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        previous_output_ = output;
    }
}

Utf8Console::~Utf8Console() {
    if (previous_output_ != 0) SetConsoleOutputCP(previous_output_);
}

void binary_standard_output() {
    // Text mode would double the CR of every CRLF.
    _setmode(_fileno(stdout), _O_BINARY);
}

void leave_own_console() { FreeConsole(); }

bool started_from_the_desktop() {
    // A console shared with a shell lists both; one made for this process lists it alone.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace agenda
