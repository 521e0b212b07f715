#pragma once
// « Agenda de Rappelette »: the agenda as a list, searched and sorted, with the event dialog to
// add and change, deletion with its question and its undo. Every change goes through the same
// operations as the commands (operations/events.h), with their messages, shown in boxes.

#include "commands/commands.h"

namespace agenda::window {

// Runs the window on the installed runtime's window layer until it closes. `c` gives the folder,
// the clock and the long-date pattern, for the commands whose report it shows (prochains,
// verifier).
void run_agenda_window(const Context& c);

}  // namespace agenda::window
