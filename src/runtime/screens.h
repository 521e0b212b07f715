#pragma once
// The screens this build has. Each platform lists its own (screens_posix.cpp, screens_win32.cpp);
// make_platform_runtime() asks for one, and waits for the display when none answers yet.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_layer.h"

namespace rt {

// `requested` is RAPPELETTE_FENETRES as given (empty: none given). Returns the window layer of
// the screen to use, or null: always when "journal" is asked for (the caller's to make), else
// when no screen can be opened here now. A name that is not a screen of this build, or a screen
// that cannot be used here, is followed by the choice made when none is named, with the reason
// in `notes` (French, UTF-8). The journal is never chosen on its own.
std::unique_ptr<ui::WindowLayer> open_screen(std::string_view requested,
                                             std::vector<std::string>& notes);

// The notes of the choice, shared by every platform.
std::string unusable_screen_note(std::string_view requested, std::string_view why);
std::string unknown_screen_note(std::string_view requested);

}  // namespace rt
