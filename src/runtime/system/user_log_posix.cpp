#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/system/user_log.h"

extern char** environ;

namespace rt::system {

namespace {

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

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
