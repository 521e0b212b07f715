#include "autostart.h"

#include <cstdlib>
#include <system_error>

#include "runtime/system/program_start.h"

namespace agenda {

namespace {

// A string value of an entry: backslash escapes, as the Desktop Entry rules give them.
std::string escape_value(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

// One argument of Exec: in double quotes, with ", `, $ and \ escaped inside them and % doubled;
// then the whole value escaped as a string value.
std::string exec_argument(std::string_view s) {
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return escape_value(quoted);
}

std::string unescape_value(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    std::filesystem::path p(v);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path() {
    if (auto config = absolute_env("XDG_CONFIG_HOME")) {
        return *config / "autostart" / "rappelette.desktop";
    }
    if (auto home = absolute_env("HOME")) {
        return *home / ".config" / "autostart" / "rappelette.desktop";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> reminder_program() {
    const std::filesystem::path self = rt::system::own_executable();
    if (self.empty()) return std::nullopt;
    const std::filesystem::path dir = self.parent_path();
#ifdef _WIN32
    const char* name = "ravelot.exe";
#else
    const char* name = "ravelot";
#endif
    // Both programs go into the same folder, installed as in the build tree: the reminder is
    // the one beside this editor, never one found elsewhere that may belong to another install.
    const std::filesystem::path candidate = dir / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) return std::nullopt;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(candidate, ec);
    return ec ? candidate : resolved;
}

bool fits_an_entry(std::string_view utf8) {
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string autostart_entry(std::string_view program, std::string_view folder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rappelette\n"
           "Comment=Annonce les \xC3\xA9v\xC3\xA8nements du jour de l'agenda\n"
           "Exec=" +
           exec_argument(program) +
           "\n"
           "Path=" +
           escape_value(folder) +
           "\n"
           "Icon=rappelette\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> autostart_folder(std::string_view entry) {
    std::size_t at = 0;
    while (at < entry.size()) {
        std::size_t end = entry.find('\n', at);
        if (end == std::string_view::npos) end = entry.size();
        std::string_view line = entry.substr(at, end - at);
        if (line.substr(0, 5) == "Path=") return unescape_value(line.substr(5));
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace agenda
