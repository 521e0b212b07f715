/*
 * Turns the stamp of the last run into a closed range of past days to announce, working only from
 * the values passed in.
 */
#include "calendar/rattrapage.h"

#include <algorithm>

#include "calendar/dates.h"

namespace rappelette {

JOURS_A_RATTRAPER CALCULER_RATTRAPAGE(LONG jours, LONG dernier_jour, LONG aujourdhui) {
    JOURS_A_RATTRAPER r;
    if (jours < 1 || jours > RATTRAPAGE_MAX) return r;
    if (aujourdhui < SERIE_MIN || aujourdhui > SERIE_MAX) return r;
    const bool valide = dernier_jour >= SERIE_MIN && dernier_jour <= SERIE_MAX &&
                        dernier_jour - aujourdhui <= RATTRAPAGE_MAX;
    if (!valide) {
        r.noter = true;
        r.tampon = aujourdhui;
        return r;
    }
    if (dernier_jour >= aujourdhui) return r;  // a later run of the day, or a clock set back
    // For jours = 7 and a last run ten days ago, max(today - 9, today - 7) starts a week back; a
    // run yesterday leaves the range empty, yet stamped.
    r.premier = std::max(dernier_jour + 1, aujourdhui - jours);
    r.dernier = aujourdhui - 1;
    r.noter = true;
    r.tampon = aujourdhui;
    return r;
}

}  // namespace rappelette
