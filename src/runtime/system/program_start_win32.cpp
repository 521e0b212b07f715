/*
 * Launches another program with CreateProcessW and finds the path of the running one. The starter
 * keeps no state between calls, and its success means only that the process was created: the exit
 * code is never read.
 */
#include <windows.h>

#include <string>

#include "runtime/system/program_start.h"

namespace rt::system {

namespace {

class SystemStarter final : public ProgramStarter {
  public:
    bool start(const std::filesystem::path& program,
               const std::filesystem::path& working_directory) override {
        if (!program.is_absolute()) return false;
        const std::wstring application = program.wstring();
        // The program's own name, quoted, is its whole command line: no arguments.
        std::wstring command_line = L"\"" + application + L"\"";
        const std::wstring directory = working_directory.wstring();

        STARTUPINFOW si{};
        si.cb = sizeof si;
        // Without this flag Windows ignores wShowWindow.
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION pi{};
        // No handle is inherited: an open data file must not stay open in the new copy.
        const BOOL ok =
            CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                           nullptr, directory.empty() ? nullptr : directory.c_str(), &si, &pi);
        if (!ok) return false;
        // Closing both handles does not end the program; it only lets Windows free the process
        // object once the program exits.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return true;
    }
};

}  // namespace

std::unique_ptr<ProgramStarter> make_system_starter() { return std::make_unique<SystemStarter>(); }

std::filesystem::path own_executable() {
    std::wstring buffer(MAX_PATH, L'\0');
    // A path too long for the buffer comes back cut, with n equal to the buffer size, so the size
    // doubles: 260, 520 and so on to 16640. The next value, 33280, ends the loop.
    while (buffer.size() <= 32768) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

}  // namespace rt::system
