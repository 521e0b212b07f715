#pragma once
// The terminal description, kept apart: its header defines hundreds of short macro names.

#include <string>

namespace rt::ui::terminal::terminfo {

// A string capability of the terminal in use ("" when it has none).
std::string capability(const char* name);

// Whether standard output's terminal type is known and can move the cursor.
bool can_move_cursor();

}  // namespace rt::ui::terminal::terminfo
