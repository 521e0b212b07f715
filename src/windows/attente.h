#pragma once
// The arithmetic of the waiting window's countdown. A wait is counted from its start, a day
// serial and a clock reading, so that it carries over midnight and over whole days alike.

#include "data/types.h"

namespace rappelette {

// The interval in use during a wait: the stored one plus a second, saturated at the top of
// the LONG range (no cap at a day: a stored interval of two days waits two days).
LONG INTERVALLE_AJUSTE(LONG rappels);

// The hundredths gone from the start of a wait (`jour_debut`, `debut`) to a later reading
// (`jour`, `heure`): the days between them and the difference of the clock readings, saturated
// to the LONG range. A reading of 0, exactly midnight, is one hundredth after midnight like 1.
LONG TEMPS_ECOULE(LONG jour_debut, LONG debut, LONG jour, LONG heure);

// `intervalle` − `ecoule`, saturated to the LONG range.
LONG TEMPS_RESTANT_DE(LONG intervalle, LONG ecoule);

}  // namespace rappelette
