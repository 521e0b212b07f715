#pragma once
// What starts the reminder at login in the agenda's folder: on Linux the XDG autostart entry (its
// place, its text, reading back which folder an entry names); on Windows a shortcut in the
// user's Startup folder, the one the installer makes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace agenda {

// $XDG_CONFIG_HOME/autostart/rappelette.desktop, or ~/.config/autostart/rappelette.desktop;
// nothing when neither variable gives an absolute folder.
std::optional<std::filesystem::path> autostart_entry_path();

// The reminder this editor goes with: the ravelot in the editor's own folder.
std::optional<std::filesystem::path> reminder_program();

// The entry's text. `program` and `folder` are absolute UTF-8 paths without control characters;
// they are quoted as the Desktop Entry rules ask, so no character of theirs reads as a field
// code, a second argument or a line of its own.
std::string autostart_entry(std::string_view program, std::string_view folder);

// The folder (Path=) that an entry's text names, unescaped; nothing when there is none.
std::optional<std::string> autostart_folder(std::string_view entry);

// Whether a path can be written into an entry at all (no control characters).
bool fits_an_entry(std::string_view utf8);

// The platform's own entry, as `demarrage` handles it.
struct StartupEntry {
    // Where it is, or nothing (and `why`, in French) when the system gives it no place.
    static std::optional<std::filesystem::path> place(std::string& why);
    // The folder an existing entry starts the reminder in; nothing when it names none.
    static std::optional<std::string> folder(const std::filesystem::path& entry);
    // Writes it: `program` started in `folder` (UTF-8). Gives why not, in French, or "".
    static std::string write(const std::filesystem::path& entry,
                             const std::filesystem::path& program, const std::string& folder);
    // How the help and the messages call it.
    static const char* kind();
};

}  // namespace agenda
