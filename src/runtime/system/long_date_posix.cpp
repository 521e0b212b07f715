#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/system/clock.h"
#include "runtime/text/cp1252.h"

namespace rt::system {

namespace {

// Windows allows 80 characters; a few more bytes leave room for UTF-8 and a line end.
constexpr std::size_t kMaxFileSize = 256;

std::optional<std::string> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] != '/') return std::nullopt;  // relative values are to be ignored
    return std::string(v);
}

std::optional<std::string> setting_file() {
    if (auto config = absolute_env("XDG_CONFIG_HOME")) return *config + "/rappelette/date-longue";
    if (auto home = absolute_env("HOME")) return *home + "/.config/rappelette/date-longue";
    return std::nullopt;
}

// The bytes of a small regular file. Opened without blocking so that a pipe or a device put in
// its place cannot hold up the start.
std::optional<std::string> read_small_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) <= kMaxFileSize) {
        std::string bytes(kMaxFileSize + 1, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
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

// One line of UTF-8 text, its line end and a leading byte-order mark removed, in Windows-1252.
std::optional<std::string> pattern_of(std::string bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return std::nullopt;
    }
    if (bytes.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return text::from_utf8(bytes);
}

}  // namespace

std::string long_date_pattern() {
    if (auto path = setting_file()) {
        if (auto bytes = read_small_file(*path)) {
            if (auto pattern = pattern_of(std::move(*bytes))) return *pattern;
        }
    }
    return std::string(kFrenchLongDatePattern);
}

}  // namespace rt::system
