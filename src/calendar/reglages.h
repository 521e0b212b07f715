#pragma once
// The regional settings the program runs under: French captions and month names, the Windows
// character set, collation, case pairs and AM/PM. DEBUT applies them before anything is shown;
// the agenda editor applies the same ones, so that its dates read as the reminder's.

namespace rappelette {

// The seven localisation settings, in their order.
void APPLIQUER_REGLAGES();

}  // namespace rappelette
