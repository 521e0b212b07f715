#pragma once
// The desktop's sound through libcanberra, loaded at run time: the program still starts, and
// falls back to a player program, where libcanberra or a sound server is missing.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "runtime/sound/sound.h"

namespace rt::sound {

// libcanberra on the desktop's sound server, or null when it cannot be loaded or reach one.
// Every call of play_async() returns at once: the files are tried in order (files_to_try) on a
// thread of its own, then the desktop theme's bell; each failure is noted on standard error
// when `log_notes`.
std::unique_ptr<Sound> make_canberra_sound(bool log_notes = true);

// The file a bare name stands for: an absolute path in the current folder, when it is a regular
// file that starts as a RIFF wave file does; nothing otherwise.
std::optional<std::filesystem::path> wave_file_in_current_folder(std::string_view cp1252_name);

}  // namespace rt::sound
