#pragma once
// The POSIX sound backend: a wave file is played by a player program of the system, started
// detached with the file as its one argument (no shell). The files are tried in order
// (files_to_try); when there is no player, no such file, or the player fails on each, the
// terminal bell rings on standard error, if that is a terminal. Each failure is noted on
// standard error when `log_notes`.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/sound/sound.h"

namespace rt::sound {

// The first of `players` that exists and is executable plays; make_system_sound() passes the
// system's own players at fixed places (never looked up through PATH).
std::unique_ptr<Sound> make_player_sound(std::vector<std::filesystem::path> players,
                                         bool log_notes = true);

// why_not_a_wave_file(), where `wave_header` is false: any regular file, which the player
// judges itself.
std::string why_not_playable(const std::filesystem::path& file, bool wave_header);

}  // namespace rt::sound
