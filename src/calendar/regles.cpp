#include "calendar/regles.h"

#include <string>

#include "calendar/dates.h"
#include "calendar/dates_calendrier.h"
#include "calendar/preavis.h"
#include "data/globales.h"
#include "runtime/text/cp1252.h"

namespace rappelette {

namespace {

CODE_LU code_de_l_evenement() noexcept { return LIRE_CODE(G.AGE.UNIQUE.view()); }

// Whether day `jour` is a day of rule `r` for the event of day `date`.
bool tombe_le(REGLE r, LONG date, LONG jour) {
    switch (r) {
        case REGLE::UNIQUE:
            return jour == date;
        case REGLE::ANNUEL: {
            // The same day and month: what the first five characters of "d06" show ("dd/mm", or
            // blanks for a serial outside the valid range, whose parts are all 0).
            const DATE_DECOMPOSEE evenement = DECOMPOSER_SERIE(date);
            const DATE_DECOMPOSEE ce_jour = DECOMPOSER_SERIE(jour);
            return evenement.JOUR == ce_jour.JOUR && evenement.MOIS == ce_jour.MOIS;
        }
        case REGLE::HEBDO:
            return NUMERO_JOUR(date) == NUMERO_JOUR(jour);
        case REGLE::MENSUEL:
            return DECOMPOSER_SERIE(date).JOUR == DECOMPOSER_SERIE(jour).JOUR;
    }
    return false;
}

// Whether today is a day of rule `r` for the event of day `date`. Today is read anew for each
// test, so that a walk across midnight tests the later records against the new day.
bool date_du_jour(REGLE r, LONG date) {
    switch (r) {
        case REGLE::UNIQUE:
            return AUJOURDHUI() == date;
        case REGLE::ANNUEL: {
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

// The days from today to the nearest occurrence within the code's notice (0 = today), or -1
// when none falls in it. A code without notice is tested exactly as it always was.
LONG echeance(const CODE_LU& code, LONG date) {
    if (code.avant == 0) return date_du_jour(code.regle, date) ? 0 : -1;
    const LONG aujourdhui = AUJOURDHUI();
    if (code.regle == REGLE::UNIQUE) {
        const long long k = static_cast<long long>(date) - aujourdhui;
        return k >= 0 && k <= code.avant ? static_cast<LONG>(k) : -1;
    }
    // No day beyond the calendar's last is tested: its parts would all read 0.
    for (LONG k = 0; k <= code.avant && aujourdhui + k <= SERIE_MAX; ++k) {
        if (tombe_le(code.regle, date, aujourdhui + k)) return k;
    }
    return -1;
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
    return echeance(code, G.DATE_EVENEMENT) >= 0;
}

bool UNE_REGLE_PEUT_SONNER(std::string_view code, LONG date) {
    const CODE_LU lu = LIRE_CODE(code);
    return lu.connu && echeance(lu, date) >= 0;
}

bool REGLE_DU_JOUR(REGLE r) {
    const CODE_LU code = code_de_l_evenement();
    if (!code.connu || code.regle != r) return false;
    const LONG jours = echeance(code, G.DATE_EVENEMENT);
    if (jours < 0) return false;
    textes_de(r);
    G.JOURS_AVANT = jours;
    return true;
}

bool TOMBE_LE(std::string_view code, LONG date, LONG jour) {
    const CODE_LU lu = LIRE_CODE(code);
    return lu.connu && tombe_le(lu.regle, date, jour);
}

bool TEXTES_DE_L_EVENEMENT() {
    const CODE_LU code = code_de_l_evenement();
    if (!code.connu) return false;
    textes_de(code.regle);
    return true;
}

bool CODE_IMPORTANT(REGLE r) {
    const CODE_LU code = code_de_l_evenement();
    return code.connu && code.important && code.regle == r;
}

bool REGLE_DU_CODE(std::string_view code, REGLE* regle, bool* important) {
    const CODE_LU lu = LIRE_CODE(code);
    if (!lu.connu) return false;
    if (regle) *regle = lu.regle;
    if (important) *important = lu.important;
    return true;
}

}  // namespace rappelette
