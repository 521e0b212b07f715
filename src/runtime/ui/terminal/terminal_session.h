#pragma once
// The terminal's full-screen mode, entered at the first thing to show and left on every way out:
// the end of the run, the halt, a relaunch, and the signals that end a program from its
// terminal (Ctrl+C, Ctrl+\, a hang-up, a kill), after which the signal goes on to end the process.

namespace rt::ui::terminal::session {

// False when the terminal cannot be driven.
bool enter();
void leave();
bool active() noexcept;
// Whether colours can be used (after enter()).
bool colours() noexcept;

}  // namespace rt::ui::terminal::session
