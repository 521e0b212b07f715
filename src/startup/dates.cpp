// Day serials and time values, and reading a number back out of a text.

#include "startup/dates.h"

#include <cstdint>
#include <limits>

#include "runtime/runtime.h"
#include "startup/dates_calendrier.h"

namespace rappelette {

namespace {

constexpr LONG CUMUL_MOIS[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

LONG BISSEXTILES_JUSQUA(LONG n) { return n / 4 - n / 100 + n / 400; }

// Days from year 1 to the start of year y, counted so that serial arithmetic stays in LONG.
LONG JOURS_AVANT(LONG y) { return 365 * y + BISSEXTILES_JUSQUA(y - 1); }

}  // namespace

bool EST_BISSEXTILE(LONG annee) { return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0; }

LONG JOURS_DU_MOIS(LONG annee, LONG mois) {
    constexpr LONG LONGUEURS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12) return 0;
    return mois == 2 && EST_BISSEXTILE(annee) ? 29 : LONGUEURS[mois];
}

DATE_DECOMPOSEE DECOMPOSER_SERIE(LONG serie) {
    if (serie < SERIE_MIN || serie > SERIE_MAX) return {};
    const LONG x = serie + JOURS_AVANT(1801) - 4;
    LONG annee = x / 365;
    while (JOURS_AVANT(annee) > x) --annee;
    const LONG jour_de_l_an = x - JOURS_AVANT(annee) + 1;  // 1 to 366
    // Days of the year before month m; no month is longer than 31 days, so the first guess is
    // never past the month, and at most two steps bring it there.
    const bool bissextile = EST_BISSEXTILE(annee);
    auto avant = [&](LONG m) { return CUMUL_MOIS[m] + (bissextile && m > 2 ? 1 : 0); };
    LONG mois = (jour_de_l_an - 1) / 31 + 1;
    while (mois < 12 && jour_de_l_an > avant(mois + 1)) ++mois;
    return {annee, mois, jour_de_l_an - avant(mois)};
}

LONG SERIE_DE_DATE(LONG annee, LONG mois, LONG jour) {
    if (annee < 1801 || annee > 9999 || mois < 1 || mois > 12 || jour < 1 ||
        jour > JOURS_DU_MOIS(annee, mois)) {
        return 0;
    }
    LONG serie = (annee - 1801) * 365 + CUMUL_MOIS[mois] + jour + 3 + BISSEXTILES_JUSQUA(annee) -
                 BISSEXTILES_JUSQUA(1800);
    if (mois <= 2 && EST_BISSEXTILE(annee)) --serie;
    return serie;
}

LONG AUJOURDHUI() {
    auto& clock = rt::runtime().clock;
    if (!clock) return 0;
    const auto t = clock->now();
    return SERIE_DE_DATE(t.year, t.month, t.day);
}

LONG HORLOGE() {
    auto& clock = rt::runtime().clock;
    if (!clock) return 0;
    const auto t = clock->now();
    const LONG centiemes = t.millisecond / 10;
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && centiemes == 0) return 0;
    return t.hour * 360'000 + t.minute * 6'000 + t.second * 100 + centiemes + 1;
}

LONG ANNEE_DE(LONG serie) { return DECOMPOSER_SERIE(serie).ANNEE; }
LONG MOIS_DE(LONG serie) { return DECOMPOSER_SERIE(serie).MOIS; }
LONG JOUR_DE(LONG serie) { return DECOMPOSER_SERIE(serie).JOUR; }

LONG NUMERO_JOUR(LONG serie) {
    const LONG r = serie % 7;
    return r < 0 ? r + 7 : r;
}

LONG VALEUR_TEXTE(std::string_view texte) {
    std::size_t i = 0;
    while (i < texte.size() && texte[i] == ' ') ++i;
    const bool negatif = i < texte.size() && texte[i] == '-';
    if (negatif) ++i;
    // Held wider than LONG and stopped at its limits, so that a long run of digits cannot
    // overflow.
    std::int64_t valeur = 0;
    constexpr std::int64_t LIMITE = std::int64_t{std::numeric_limits<LONG>::max()} + 1;
    for (; i < texte.size() && texte[i] >= '0' && texte[i] <= '9'; ++i) {
        valeur = valeur * 10 + (texte[i] - '0');
        if (valeur > LIMITE) valeur = LIMITE;
    }
    if (negatif) valeur = -valeur;
    if (valeur > std::numeric_limits<LONG>::max()) valeur = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(valeur);
}

}  // namespace rappelette
