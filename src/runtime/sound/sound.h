#pragma once
// The sound player: plays a wave file asynchronously; a file that cannot be found or played gives
// the system's default sound. Nothing is ever reported.

#include <memory>
#include <string_view>

namespace rt::sound {

class Sound {
public:
    virtual ~Sound() = default;
    virtual void play_async(std::string_view file_name) = 0;  // Windows-1252 name
};

std::unique_ptr<Sound> make_system_sound();
std::unique_ptr<Sound> make_silent_sound();

}  // namespace rt::sound
