#include "runtime/sound/sound.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// The system player must take any name without failing or holding up the caller; a missing
// file gives the default sound, which a test cannot hear but must survive.
TEST(SystemSound, AnyNameIsTakenWithoutComplaint) {
    testsupport::TempDir dir;
    auto sound = rt::sound::make_system_sound();
    sound->play_async((dir / "no-such-sound.wav").string());
    sound->play_async("");
    sound->play_async("ravelot-missing.wav");
    SUCCEED();
}

TEST(SilentSound, PlaysNothing) {
    auto sound = rt::sound::make_silent_sound();
    sound->play_async("ravelot.wav");
    SUCCEED();
}

}  // namespace
