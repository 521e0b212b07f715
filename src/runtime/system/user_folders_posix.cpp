/*
 * Works out the per-user folders from environment variables and reads small setting files whole.
 * Both folder functions share one helper that prefers the XDG variable and falls back on HOME;
 * they only build a path, so the folder need not exist. The reader opens first and then examines
 * the open descriptor, so the file checked is the file read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/system/user_folders.h"

namespace rt::system {

namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    // An empty value fails this test too, so it counts as unset.
    if (v == nullptr || v[0] != '/') return std::nullopt;  // relative values are to be ignored
    return std::filesystem::path(v);
}

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* under_home) {
    if (auto base = absolute_env(variable)) return *base / "rappelette";
    if (auto home = absolute_env("HOME")) return *home / under_home / "rappelette";
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_config_folder() {
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> user_data_folder() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) <= max_bytes) {
        // One byte over the limit: with a limit of 256, a file of exactly 256 bytes leaves room
        // for the read that returns 0 and proves the end.
        std::string bytes(max_bytes + 1, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Bytes read before an error are dropped: the caller gets the whole file or nothing.
            if (n < 0) break;
            if (n == 0) {
                bytes.resize(got);
                result = std::move(bytes);
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // A file that grew past the limit after fstat fills the buffer and is refused.
    }
    ::close(fd);
    return result;
}

}  // namespace rt::system
