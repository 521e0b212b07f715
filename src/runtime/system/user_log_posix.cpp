#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "runtime/system/user_log.h"

extern char** environ;

namespace rt::system {

namespace {

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// Made before any crash: a crashing process may only write what it already has.
char crash_line[1024];
std::size_t crash_line_size = 0;
char crash_log[4096];

constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Async-signal-safe only: the line, the signal's number, to standard error and the log; then the
// signal again, with its default action (SA_RESETHAND), so that the process ends as it would have.
void on_crash(int sig) {
    char tail[32] = " (signal ";
    std::size_t n = std::strlen(tail);
    char digits[12];
    std::size_t d = 0;
    for (int v = sig; v > 0 && d < sizeof digits; v /= 10)
        digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0 && n + 3 < sizeof tail) tail[n++] = digits[--d];
    tail[n++] = ')';
    tail[n++] = '\n';
    (void)!::write(STDERR_FILENO, "ravelot : ", 10);
    (void)!::write(STDERR_FILENO, crash_line, crash_line_size);
    (void)!::write(STDERR_FILENO, tail, n);
    if (crash_log[0] != '\0') {
        const int fd = ::open(crash_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, "ravelot : ", 10);
            (void)!::write(fd, crash_line, crash_line_size);
            (void)!::write(fd, tail, n);
            ::close(fd);
        }
    }
    ::raise(sig);
}

}  // namespace

void note_crashes(std::string_view text_utf8) {
    crash_line_size = std::min(text_utf8.size(), sizeof crash_line);
    std::memcpy(crash_line, text_utf8.data(), crash_line_size);
    const std::string log = user_log_path().string();
    if (!log.empty() && log.size() < sizeof crash_log) {
        std::error_code ec;
        std::filesystem::create_directories(user_log_path().parent_path(), ec);
        std::memcpy(crash_log, log.c_str(), log.size() + 1);
    }
    for (int sig : kCrashes) {
        struct sigaction sa {};
        sa.sa_handler = on_crash;
        sa.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

std::filesystem::path user_log_path() {
    // The XDG rule: a relative value is to be ignored.
    std::filesystem::path state = variable("XDG_STATE_HOME");
    if (state.empty() || !state.is_absolute()) {
        const std::filesystem::path home = variable("HOME");
        if (home.empty() || !home.is_absolute()) return {};
        state = home / ".local" / "state";
    }
    return state / "rappelette" / "ravelot.log";
}

bool send_desktop_notification(std::string_view title, std::string_view body) {
    // Without a session bus there is nobody to ask; notify-send would only wait to find that out.
    const bool bus = !variable("DBUS_SESSION_BUS_ADDRESS").empty() ||
                     (!variable("XDG_RUNTIME_DIR").empty() &&
                      ::access((variable("XDG_RUNTIME_DIR") + "/bus").c_str(), F_OK) == 0);
    if (!bus) return false;
    std::string t(title), b(body);
    std::string app = "--app-name=Rappelette", icon = "--icon=rappelette";
    char* const argv[] = {
        const_cast<char*>("notify-send"), app.data(), icon.data(), t.data(), b.data(), nullptr};
    pid_t pid = 0;
    // Found on PATH like any command the user runs; its arguments are ours, no shell reads them.
    if (::posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv, environ) != 0) return false;
    // Not waited for beyond its start: the notification service may itself be starting.
    return true;
}

}  // namespace rt::system
