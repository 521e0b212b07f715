#pragma once
// The three window procedures.

namespace rappelette {

void AFFICHE_EVENEMENT();  // the event-of-the-day window
void ATTENTE_EVENEMENT();  // the waiting window, countdown and relaunch
void TRES_IMPORTANT();     // the very-important pop-up

}  // namespace rappelette
