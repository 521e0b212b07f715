/*
 * Looks up string capabilities in the terminfo database through curses' low-level interface,
 * turning its failure values into an empty string.
 */
#include "runtime/ui/terminal/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace rt::ui::terminal::terminfo {

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    // tigetstr gives -1 for a name that is no string capability and null for one this terminal
    // lacks.
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

bool can_move_cursor() {
    int error = 0;
    // The probe gets its own description, freed before the previous one is put back.
    TERMINAL* before = cur_term;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    const bool moves = !capability("cup").empty();
    del_curterm(cur_term);
    set_curterm(before);
    return moves;
}

}  // namespace rt::ui::terminal::terminfo
