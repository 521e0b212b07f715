#pragma once
// Start-up and the daily scan.

namespace rappelette {

void DEBUT();
// The seven localisation settings of DEBUT, in their order (the agenda editor applies them too).
void APPLIQUER_REGLAGES();
void CONTROLE_DU_JOUR();
void SONNE_ET_AFFICHE();

}  // namespace rappelette
