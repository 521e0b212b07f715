#pragma once
// The calendar under the day serials, shared by the date helpers and the pictures.

#include "data/types.h"

namespace rappelette {

struct DATE_DECOMPOSEE {
    LONG ANNEE = 0, MOIS = 0, JOUR = 0;  // all 0 for a serial outside 1801-9999
};

bool EST_BISSEXTILE(LONG annee);
LONG JOURS_DU_MOIS(LONG annee, LONG mois);  // 0 for a month outside 1 to 12
DATE_DECOMPOSEE DECOMPOSER_SERIE(LONG serie);
// DECOMPOSER_SERIE(AUJOURDHUI()), the clock read once.
DATE_DECOMPOSEE AUJOURDHUI_DECOMPOSE();

}  // namespace rappelette
