#pragma once
// The program's start (DEBUT) and the daily scan it runs.

namespace rappelette {

// Applies the regional settings (calendar/reglages.h), then runs the daily scan.
void DEBUT();
void CONTROLE_DU_JOUR();
void SONNE_ET_AFFICHE();

}  // namespace rappelette
