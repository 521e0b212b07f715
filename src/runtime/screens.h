#pragma once
// The screens this build has. Each platform lists its own (screens_posix.cpp, screens_win32.cpp);
// make_platform_runtime() asks for one and falls back to the journal when none is given back.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_layer.h"

namespace rt {

// `requested` is RAPPELETTE_FENETRES as given (empty: none given). Returns the window layer of
// the screen to use, or null for the journal: when "journal" is asked for, when the name is not
// a screen of this build, or when no screen can be opened here. A reason for a fallback the user
// did not ask for goes into `notes`.
std::unique_ptr<ui::WindowLayer> open_screen(std::string_view requested,
                                             std::vector<std::string>& notes);

}  // namespace rt
