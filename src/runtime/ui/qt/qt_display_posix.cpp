// Whether a display answers, asked without Qt: Qt's platform plugins end the process when theirs
// does not.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/ui/qt/qt_screen.h"

namespace rt::ui::qt {

namespace {

std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string_view() : std::string_view(v);
}

bool x11_answers() {
    if (env("DISPLAY").empty()) return false;
    // xcb_connect also checks the authorisation, which a bare socket test would not.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
    if (c != nullptr) xcb_disconnect(c);
    return ok;
}

bool wayland_answers() {
    std::string_view name = env("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    std::string path(name);
    if (path[0] != '/') {
        std::string_view runtime_dir = env("XDG_RUNTIME_DIR");
        if (runtime_dir.empty()) return false;
        path = std::string(runtime_dir) + "/" + path;
    }
    sockaddr_un addr{};
    if (path.size() >= sizeof(addr.sun_path)) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool wayland_plugin_present();  // qt_window_layer.cpp: asks Qt where its plugins are

bool display_available(std::string* why) {
    auto no = [&](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    std::string_view forced = env("QT_QPA_PLATFORM");
    if (!forced.empty()) {
        // "xcb", "wayland", "offscreen", or a list "a;b": the first one decides.
        std::string_view first = forced.substr(0, forced.find_first_of(";:"));
        if (first == "xcb")
            return x11_answers() || no("QT_QPA_PLATFORM=xcb et aucun affichage X ne répond");
        if (first.substr(0, 7) == "wayland") {
            return wayland_answers() ||
                   no("QT_QPA_PLATFORM=wayland et aucun compositeur Wayland ne répond");
        }
        return true;  // offscreen, vnc, ...: the user's own choice
    }
    // Qt would pick by itself; we pick for it, so that a plugin it lacks is never tried.
    if (wayland_answers() && wayland_plugin_present()) {
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        return true;
    }
    if (x11_answers()) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }
    return no("aucun affichage X ni compositeur Wayland ne répond");
}

}  // namespace rt::ui::qt
