#pragma once
// Start-up and the daily scan.

namespace rappelette {

void DEBUT();
void CONTROLE_DU_JOUR();
void SONNE_ET_AFFICHE();

}  // namespace rappelette
