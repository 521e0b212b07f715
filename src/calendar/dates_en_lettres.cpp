// The French long date and day name of G.DATE_A_ECRIRE, from the program's own lower-case names.

#include <string>

#include "calendar/dates.h"
#include "data/globales.h"

namespace rappelette {

namespace {

// Writes a day serial as French words, taking the names from one table that is built on first use
// and then shared. JOUR_ET_MOIS_EN_LETTRES works on its argument and returns the text, while
// DATE_EN_LETTRES works through G: the caller sets G.DATE_A_ECRIRE first and reads both results
// from G afterwards. In both, a month of 0 from MOIS_DE marks a serial without a date and ends the
// text after the weekday.
struct NOMS {
    // Index = month number (entry 0 unused).
    STRING<9> NOMS_MOIS[13];
    // Index = weekday number + 1.
    STRING<8> NOMS_JOURS[8];
    NOMS() {
        NOMS_MOIS[1] = "janvier";
        NOMS_MOIS[2] = "f\xE9vrier";
        NOMS_MOIS[3] = "mars";
        NOMS_MOIS[4] = "avril";
        NOMS_MOIS[5] = "mai";
        NOMS_MOIS[6] = "juin";
        NOMS_MOIS[7] = "juillet";
        NOMS_MOIS[8] = "ao\xFBt";
        NOMS_MOIS[9] = "septembre";
        NOMS_MOIS[10] = "octobre";
        NOMS_MOIS[11] = "novembre";
        // Split in two because a hex escape takes every hex digit that follows: in one literal,
        // the "ce" after E9 would be read as part of the escape. The "v" of "février" and the "t"
        // of "août" are not hex digits, so those stay whole.
        NOMS_MOIS[12] =
            "d\xE9"
            "cembre";
        NOMS_JOURS[1] = "dimanche";
        NOMS_JOURS[2] = "lundi";
        NOMS_JOURS[3] = "mardi";
        NOMS_JOURS[4] = "mercredi";
        NOMS_JOURS[5] = "jeudi";
        NOMS_JOURS[6] = "vendredi";
        NOMS_JOURS[7] = "samedi";
    }
};

const NOMS& noms() {
    static const NOMS n;
    return n;
}

}  // namespace

std::string JOUR_ET_MOIS_EN_LETTRES(LONG serie) {
    const NOMS& n = noms();
    std::string texte(n.NOMS_JOURS[NUMERO_JOUR(serie) + 1].trimmed());
    const LONG mois = MOIS_DE(serie);
    if (mois >= 1 && mois <= 12) {
        texte += ' ';
        texte += std::to_string(JOUR_DE(serie));
        texte += ' ';
        texte += n.NOMS_MOIS[mois].trimmed();
    }
    return texte;
}

void DATE_EN_LETTRES() {
    const auto& NOMS_MOIS = noms().NOMS_MOIS;
    const auto& NOMS_JOURS = noms().NOMS_JOURS;
    const LONG serie = G.DATE_A_ECRIRE;
    // The remainder is 0 to 6 and the names start at 1: serial 4 gives index 5, "jeudi".
    const LONG indice_jour = NUMERO_JOUR(serie) + 1;
    const auto annee = static_cast<SHORT>(ANNEE_DE(serie));
    const LONG mois = MOIS_DE(serie);
    const auto jour = static_cast<BYTE>(JOUR_DE(serie));
    const auto& nom_jour = NOMS_JOURS[indice_jour];

    std::string longue(nom_jour.trimmed());
    // A serial outside the valid range has no date to write: its day name alone.
    if (mois >= 1 && mois <= 12) {
        longue += ' ';
        longue += std::to_string(jour);
        longue += ' ';
        longue += NOMS_MOIS[mois].trimmed();
        longue += ' ';
        longue += std::to_string(annee);
    }
    G.DATE_LONGUE = longue;
    G.JOUR_SEMAINE = nom_jour.view();
}

}  // namespace rappelette
