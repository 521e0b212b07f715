// windows.h brings mmsystem.h (sndPlaySoundA) along.
#include <windows.h>

#include <string>

#include "runtime/sound/sound.h"

namespace rt::sound {

namespace {

class SystemSound final : public Sound {
public:
    void play_async(std::string_view file_name) override {
        // Without SND_NODEFAULT a file that cannot be found or played gives the default sound.
        const std::string name(file_name);
        sndPlaySoundA(name.c_str(), SND_ASYNC);
    }
};

}  // namespace

std::unique_ptr<Sound> make_system_sound() { return std::make_unique<SystemSound>(); }

}  // namespace rt::sound
