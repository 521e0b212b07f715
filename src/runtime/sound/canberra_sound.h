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
// Every call of play_async() returns at once: the sound is looked up and played on a thread of
// its own. A file that is missing or not a wave file, or that the server cannot play, gives the
// desktop's own event sound; nothing is ever reported.
std::unique_ptr<Sound> make_canberra_sound();

// The file a bare name stands for: an absolute path in the current folder, when it is a regular
// file that starts as a RIFF wave file does; nothing otherwise.
std::optional<std::filesystem::path> wave_file_in_current_folder(std::string_view cp1252_name);

}  // namespace rt::sound
