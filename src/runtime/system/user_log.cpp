/*
 * Appends time-stamped lines to the user's log, opening and closing the file at each call, and can
 * repeat them on standard error.
 */
#include "runtime/system/user_log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>

namespace rt::system {

bool write_user_log(std::string_view text_utf8) {
    const std::filesystem::path path = user_log_path();
    if (path.empty()) return false;
    std::error_code ec;
    // A failure here is not tested: the open below then fails and gives false.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) return false;
    std::string line(text_utf8);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    out << stamp << " ravelot : " << line << '\n';
    // Flushed before the state is read, since a full disk may show only when buffered bytes go
    // out.
    out.flush();
    return static_cast<bool>(out);
}

bool say_on_the_way_out(std::string_view text_utf8) {
    // The explicit length is needed because a string_view may have no terminating null.
    std::fprintf(stderr, "ravelot : %.*s\n", static_cast<int>(text_utf8.size()), text_utf8.data());
    std::fflush(stderr);
    return write_user_log(text_utf8);
}

}  // namespace rt::system
