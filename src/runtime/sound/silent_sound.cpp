/*
 * A Sound that drops every request, so callers can play without checking for null.
 */
#include "runtime/sound/sound.h"

namespace rt::sound {

namespace {

class SilentSound final : public Sound {
public:
    void play_async(std::string_view) override {}
};

}  // namespace

std::unique_ptr<Sound> make_silent_sound() { return std::make_unique<SilentSound>(); }

}  // namespace rt::sound
