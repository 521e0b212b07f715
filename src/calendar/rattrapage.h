#pragma once
// The days missed: which past days the first run of a day looks back on, from the setting (how
// many days back at most) and the day of the last run, both kept in record 2 of the settings.

#include "data/types.h"

namespace rappelette {

inline constexpr LONG RATTRAPAGE_MAX = 365;  // the furthest look back, in days

struct JOURS_A_RATTRAPER {
    LONG premier = 0;    // the first day to announce again...
    LONG dernier = -1;   // ...and the last (none when dernier < premier)
    bool noter = false;  // whether the stamp is to be written...
    LONG tampon = 0;     // ...with this day
    bool vide() const noexcept { return dernier < premier; }
};

// `jours`: the setting (0 or anything outside 1 to RATTRAPAGE_MAX: off); `dernier_jour`: the day
// of the last run as stored. The days are those since the last run when no run happened, up to
// `jours` back, today excluded. A stamp that is no valid day, or further ahead than any look back,
// is damaged: nothing is looked back on and today is stamped. A stamp ahead of today by less
// (a clock set back) looks back on nothing and stays, so that those days are never replayed.
JOURS_A_RATTRAPER CALCULER_RATTRAPAGE(LONG jours, LONG dernier_jour, LONG aujourdhui);

}  // namespace rappelette
