#pragma once
// The arithmetic of the waiting window's countdown.

#include "data/types.h"

namespace rappelette {

// The interval in use during a wait: the stored one plus a second, and never beyond 23:59:59,
// so that every wait can end within a day (and no sum overflows).
LONG INTERVALLE_AJUSTE(LONG rappels);

// The time gone since `demarrage`, both clock readings of the day: a reading below the start
// means that midnight has passed in between.
LONG TEMPS_ECOULE(LONG demarrage, LONG heure);

}  // namespace rappelette
