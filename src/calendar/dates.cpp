// Day serials and time values, and reading a number back out of a text.

#include "calendar/dates.h"

#include <cstdint>
#include <limits>

#include "calendar/dates_calendrier.h"
#include "runtime/runtime.h"

namespace rappelette {

namespace {

constexpr LONG CUMUL_MOIS[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

LONG BISSEXTILES_JUSQUA(LONG n) { return n / 4 - n / 100 + n / 400; }

// Days from 1 March of year 0 (a leap year in the Gregorian count) to 1 January 1801, the day
// of serial SERIE_MIN: the 1801 years from 1 January of year 0 with their 437 leap days, less
// January and February of year 0.
constexpr std::uint32_t JOURS_1801_DEPUIS_MARS_0 =
    1801 * 365 + (1800 / 4 - 1800 / 100 + 1800 / 400 + 1) - 60;
static_assert(JOURS_1801_DEPUIS_MARS_0 == 657'742);

}  // namespace

bool EST_BISSEXTILE(LONG annee) { return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0; }

LONG JOURS_DU_MOIS(LONG annee, LONG mois) {
    constexpr LONG LONGUEURS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12) return 0;
    return mois == 2 && EST_BISSEXTILE(annee) ? 29 : LONGUEURS[mois];
}

DATE_DECOMPOSEE DECOMPOSER_SERIE(LONG serie) {
    if (serie < SERIE_MIN || serie > SERIE_MAX) return {};
    // Counted in days from 1 March of year 0, so that the leap day ends its year, then taken
    // apart by multiplications and shifts only (the daily scan takes a serial apart for most
    // records): the century, the year in the century, the day of the year from 1 March, and the
    // month and day from it (C. Neri and L. Schneider's calendar algorithms).
    const std::uint32_t z =
        static_cast<std::uint32_t>(serie - SERIE_MIN) + JOURS_1801_DEPUIS_MARS_0;
    const std::uint32_t n1 = 4 * z + 3;
    const std::uint32_t siecle = n1 / 146'097;
    const std::uint32_t n2 = (n1 % 146'097) | 3;  // 4 × day of the century + 3
    const std::uint64_t p2 = std::uint64_t{2'939'745} * n2;
    const auto annee_du_siecle = static_cast<std::uint32_t>(p2 >> 32);
    const std::uint32_t jour_de_l_annee = static_cast<std::uint32_t>(p2) / 2'939'745 / 4;
    const std::uint32_t n3 = 2'141 * jour_de_l_annee + 197'913;
    const std::uint32_t mois_depuis_mars = n3 >> 16;  // 3 = March .. 14 = February
    const std::uint32_t jour = (n3 & 0xFFFF) / 2'141 + 1;
    const bool janvier_ou_fevrier = jour_de_l_annee >= 306;
    const auto annee =
        static_cast<LONG>(100 * siecle + annee_du_siecle + (janvier_ou_fevrier ? 1 : 0));
    const auto mois =
        static_cast<LONG>(janvier_ou_fevrier ? mois_depuis_mars - 12 : mois_depuis_mars);
    return {annee, mois, static_cast<LONG>(jour)};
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

namespace {

// Today as the clock gives it, with its serial and its parts. The scan reads the day for every
// record, nearly always the same one: the serial and the parts are kept with the date they were
// made from, and made again only for another date. The clock itself is read every time.
struct JOUR_LU {
    int annee = 0, mois = 0, jour = 0;
    LONG serie = 0;
    DATE_DECOMPOSEE parties;  // those of the serial: all 0 when it is 0
};

const JOUR_LU& LIRE_AUJOURDHUI() {
    static JOUR_LU dernier;
    static const JOUR_LU aucun;
    auto& clock = rt::runtime().clock;
    if (!clock) return aucun;
    const auto t = clock->now();
    if (t.year != dernier.annee || t.month != dernier.mois || t.day != dernier.jour) {
        const LONG serie = SERIE_DE_DATE(t.year, t.month, t.day);
        dernier = {t.year, t.month, t.day, serie,
                   serie == 0 ? DATE_DECOMPOSEE{} : DATE_DECOMPOSEE{t.year, t.month, t.day}};
    }
    return dernier;
}

}  // namespace

LONG AUJOURDHUI() { return LIRE_AUJOURDHUI().serie; }

DATE_DECOMPOSEE AUJOURDHUI_DECOMPOSE() { return LIRE_AUJOURDHUI().parties; }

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
