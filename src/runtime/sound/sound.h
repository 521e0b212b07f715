#pragma once
// The sound player: plays a wave file asynchronously. A file that cannot be found or played gives
// the chime installed with the program, then the desktop's own bell; each failure is noted in
// the log (a line of French text on standard error, which the session keeps), never shown in a
// window.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::sound {

class Sound {
public:
    virtual ~Sound() = default;
    virtual void play_async(std::string_view file_name) = 0;  // Windows-1252 name
};

// `log_notes`: whether failures are written on standard error (not when the terminal screen
// draws there).
std::unique_ptr<Sound> make_system_sound(bool log_notes = true);
std::unique_ptr<Sound> make_silent_sound();

// The chime installed with the program (share/rappelette/ravelot.wav beside the program's
// folder on Linux, ravelot.wav beside ravelot.exe on Windows), found from the program's own
// file; nothing when the program's file cannot be told.
std::optional<std::filesystem::path> installed_chime();

// The files to try in order for a name the program asks for: that file (in the current folder
// when the name is relative), then the installed chime. The name is Windows-1252.
std::vector<std::filesystem::path> files_to_try(std::string_view cp1252_name);

// Whether a file can be handed to a player: why not, in French, or empty when it can (a
// regular file that starts as a RIFF wave file does).
std::string why_not_a_wave_file(const std::filesystem::path& file);

// A path as the log shows it, in UTF-8.
std::string shown_path(const std::filesystem::path& p);

// The line the log gets for a failure.
std::string note_line(std::string_view what);

}  // namespace rt::sound
