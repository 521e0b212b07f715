// annuler: the last ajouter, modifier or supprimer undone, through the undo kept beside the agenda.

#include "commands.h"
#include "operations/events.h"

namespace agenda {

int run_annuler(Context& c) { return undo_last(c) ? kSuccess : kRefused; }

}  // namespace agenda
