#pragma once
// The POSIX sound backend: a wave file is played by a player program of the system, started
// detached with the file as its one argument (no shell); when there is no player, no such file,
// or the player fails, the terminal bell rings on standard error, if that is a terminal.

#include <filesystem>
#include <memory>
#include <vector>

#include "runtime/sound/sound.h"

namespace rt::sound {

// The first of `players` that exists and is executable plays; make_system_sound() passes the
// system's own players at fixed places (never looked up through PATH).
std::unique_ptr<Sound> make_player_sound(std::vector<std::filesystem::path> players);

}  // namespace rt::sound
