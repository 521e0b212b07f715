#pragma once
// The terminal screen: our windows drawn as framed text when there is no display, for a session
// whose standard input and output are a terminal. See docs/windows.md.

#include <memory>

#include "runtime/system/program_start.h"
#include "runtime/ui/window_layer.h"

namespace rt::ui::terminal {

// Standard input and output are a terminal that can be driven (its type is known and it can
// move the cursor).
bool usable();

std::unique_ptr<WindowLayer> make_window_layer();

// Whether `layer` is one made by make_window_layer().
bool is_terminal_layer(const WindowLayer& layer) noexcept;

// A relaunch from the terminal: the new copy takes the place of this process (same process,
// same terminal, still the shell's job) instead of fighting the shell for the keyboard.
std::unique_ptr<system::ProgramStarter> make_relaunch_starter();

}  // namespace rt::ui::terminal
