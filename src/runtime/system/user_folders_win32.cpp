/*
 * Builds the per-user folder from APPDATA and reads small setting files whole. Configuration and
 * data resolve to the same folder, so a file name used for one must not clash with the other.
 */
#include <windows.h>

#include <cstdlib>

#include "runtime/system/user_folders.h"

namespace rt::system {

namespace {

std::optional<std::filesystem::path> app_data() {
    const wchar_t* v = _wgetenv(L"APPDATA");
    if (v == nullptr || *v == L'\0') return std::nullopt;
    std::filesystem::path p(v);
    if (!p.is_absolute()) return std::nullopt;
    return p / L"Rappelette";
}

}  // namespace

std::optional<std::filesystem::path> user_config_folder() { return app_data(); }

std::optional<std::filesystem::path> user_data_folder() { return app_data(); }

std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_bytes) {
    // While this handle is open others may read or write the file, but not delete or rename it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> result;
    LARGE_INTEGER size{};
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= max_bytes) {
        std::string bytes(max_bytes + 1, '\0');
        std::size_t got = 0;
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(h, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n,
                          nullptr)) {
                break;
            }
            // Success with zero bytes means end of file, so an empty file gives an empty string,
            // not nothing.
            if (n == 0) {
                bytes.resize(got);
                result = std::move(bytes);
                break;
            }
            got += n;
            // Without this exit the next call would ask for 0 bytes, succeed with n at 0, and pass
            // the oversized content off as complete.
            if (got == bytes.size()) break;  // grew past the limit: refused
        }
    }
    CloseHandle(h);
    return result;
}

}  // namespace rt::system
