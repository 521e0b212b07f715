#pragma once
// The three windows of the program, as data that every window backend interprets.

#include "runtime/ui/window_def.h"

namespace rappelette {

const rt::ui::WindowDef& DEFINITION_AFFICHE_EVENEMENT();  // label AFFICHAGE
const rt::ui::WindowDef&
DEFINITION_ATTENTE_EVENEMENT();                        // label AFFICHAGE, a definition of its own
const rt::ui::WindowDef& DEFINITION_TRES_IMPORTANT();  // label WINDOW

}  // namespace rappelette
