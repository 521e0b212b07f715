#include "calendar/regles.h"

#include <string>

#include "calendar/dates.h"
#include "calendar/dates_calendrier.h"
#include "data/globales.h"
#include "runtime/text/cp1252.h"

namespace rappelette {

namespace {

// What a code says: the rule it selects, if any, and whether it is the rule's important code.
struct CODE_LU {
    bool connu = false;
    REGLE regle = REGLE::UNIQUE;
    bool important = false;
};

// The codes of the rules, compared lower-cased, the code's trailing blanks set aside: "u", "a" or
// "r", "h", "m", and the important ones "u!", "a!", "h!", "m!". Read without copying the code:
// none of them is longer than two characters, and only the letters A to Z lower to a letter
// of them (the accented capitals lower to accented letters).
CODE_LU lire_code(std::string_view code) noexcept {
    std::size_t n = code.size();
    while (n > 0 && code[n - 1] == ' ') --n;
    if (n == 0 || n > 2) return {};
    const bool important = n == 2;
    if (important && code[1] != '!') return {};
    switch (code[0]) {
        case 'u':
        case 'U':
            return {true, REGLE::UNIQUE, important};
        case 'a':
        case 'A':
            return {true, REGLE::ANNUEL, important};
        case 'r':
        case 'R':
            if (important) return {};  // "r!" is no code
            return {true, REGLE::ANNUEL, false};
        case 'h':
        case 'H':
            return {true, REGLE::HEBDO, important};
        case 'm':
        case 'M':
            return {true, REGLE::MENSUEL, important};
        default:
            return {};
    }
}

CODE_LU code_de_l_evenement() noexcept { return lire_code(G.AGE.UNIQUE.view()); }

// Whether today is a day of rule `r` for the event of day `date`. Today is read anew for each
// test, so that a walk across midnight tests the later records against the new day.
bool date_du_jour(REGLE r, LONG date) {
    switch (r) {
        case REGLE::UNIQUE:
            return AUJOURDHUI() == date;
        case REGLE::ANNUEL: {
            // The same day and month: what the first five characters of "d06" show ("dd/mm", or
            // blanks for a serial outside the valid range, whose parts are all 0).
            const DATE_DECOMPOSEE evenement = DECOMPOSER_SERIE(date);
            const DATE_DECOMPOSEE aujourdhui = AUJOURDHUI_DECOMPOSE();
            return evenement.JOUR == aujourdhui.JOUR && evenement.MOIS == aujourdhui.MOIS;
        }
        case REGLE::HEBDO:
            return NUMERO_JOUR(date) == NUMERO_JOUR(AUJOURDHUI());
        case REGLE::MENSUEL:
            return DECOMPOSER_SERIE(date).JOUR == AUJOURDHUI_DECOMPOSE().JOUR;
    }
    return false;
}

void textes_de(REGLE r) {
    switch (r) {
        case REGLE::UNIQUE:
            G.TEXTE_QUAND = "Le " + FORMATER(G.DATE_EVENEMENT, "d06");
            G.TYPE_EVENEMENT = "Unique";
            break;
        case REGLE::ANNUEL:
            G.TEXTE_QUAND = "Le " + G.DATE_COURTE.str();
            G.TYPE_EVENEMENT = "Annuel";
            break;
        case REGLE::HEBDO:
            G.TEXTE_QUAND = "Le " + G.JOUR_SEMAINE.str();
            G.TYPE_EVENEMENT = "Hebdo";
            break;
        case REGLE::MENSUEL:
            G.TEXTE_QUAND = "Le " + std::to_string(JOUR_DE(G.DATE_EVENEMENT)) + " du mois";
            G.TYPE_EVENEMENT = "Mensuel";
            break;
    }
}

}  // namespace

void PREPARER_DATES_EVENEMENT() {
    G.DATE_EVENEMENT = G.AGE.DATEEVENEMENT;

    // The day and month of the long date: up to the first blank at or after the fourth
    // character, so that the blank after a two-position day is passed over.
    std::string longue = FORMATER(G.DATE_EVENEMENT, "d18");
    std::string courte = longue;
    if (longue.size() >= 4) {
        std::size_t blanc = longue.find(' ', 3);
        if (blanc != std::string::npos) courte = longue.substr(0, blanc);
    }
    G.DATE_COURTE = rt::text::to_lower(courte);

    G.DATE_A_ECRIRE = G.DATE_EVENEMENT;
    DATE_EN_LETTRES();
}

bool UNE_REGLE_PEUT_SONNER() {
    const CODE_LU code = code_de_l_evenement();
    if (!code.connu) return false;
    G.DATE_EVENEMENT = G.AGE.DATEEVENEMENT;
    return date_du_jour(code.regle, G.DATE_EVENEMENT);
}

bool UNE_REGLE_PEUT_SONNER(std::string_view code, LONG date) {
    const CODE_LU lu = lire_code(code);
    return lu.connu && date_du_jour(lu.regle, date);
}

bool REGLE_DU_JOUR(REGLE r) {
    const CODE_LU code = code_de_l_evenement();
    if (!code.connu || code.regle != r) return false;
    if (!date_du_jour(r, G.DATE_EVENEMENT)) return false;
    textes_de(r);
    return true;
}

bool CODE_IMPORTANT(REGLE r) {
    const CODE_LU code = code_de_l_evenement();
    return code.connu && code.important && code.regle == r;
}

bool REGLE_DU_CODE(std::string_view code, REGLE* regle, bool* important) {
    const CODE_LU lu = lire_code(code);
    if (!lu.connu) return false;
    if (regle) *regle = lu.regle;
    if (important) *important = lu.important;
    return true;
}

}  // namespace rappelette
