#include "startup/regles.h"

#include <array>
#include <string>

#include "data/globales.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"
#include "startup/dates.h"

namespace rappelette {

namespace {

using rt::text::equal_padded;

std::string code_minuscule(std::string_view code) { return rt::text::to_lower(code); }

// The codes of a rule, the important one last.
struct Codes {
    std::string_view ordinaires[2];
    std::string_view important;
};

Codes codes_de(REGLE r) {
    switch (r) {
        case REGLE::UNIQUE: return {{"u", ""}, "u!"};
        case REGLE::ANNUEL: return {{"a", "r"}, "a!"};
        case REGLE::HEBDO: return {{"h", ""}, "h!"};
        case REGLE::MENSUEL: return {{"m", ""}, "m!"};
    }
    return {{"", ""}, ""};
}

bool code_de_la_regle(std::string_view minuscule, REGLE r) {
    Codes c = codes_de(r);
    for (auto o : c.ordinaires)
        if (!o.empty() && equal_padded(minuscule, o)) return true;
    return equal_padded(minuscule, c.important);
}

bool date_du_jour(REGLE r) {
    switch (r) {
        case REGLE::UNIQUE: return AUJOURDHUI() == G.DATE_EVENEMENT;
        case REGLE::ANNUEL:
            return FORMATER(G.DATE_EVENEMENT, "d06").substr(0, 5) ==
                   FORMATER(AUJOURDHUI(), "d06").substr(0, 5);
        case REGLE::HEBDO: return NUMERO_JOUR(G.DATE_EVENEMENT) == NUMERO_JOUR(AUJOURDHUI());
        case REGLE::MENSUEL: return JOUR_DE(G.DATE_EVENEMENT) == JOUR_DE(AUJOURDHUI());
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
    // The code lowered in place: none of a rule's codes ends in a blank, so being equal to one
    // padded with blanks is being equal to it once the code's own trailing blanks are set aside.
    const std::string_view code = G.AGE.UNIQUE.view();
    std::array<char, sizeof G.AGE.UNIQUE.bytes> bas{};
    for (std::size_t i = 0; i < code.size(); ++i) bas[i] = rt::text::to_lower(code[i]);
    const std::string_view minuscule = rt::text::trim_right({bas.data(), code.size()});
    for (REGLE r : REGLES) {
        const Codes c = codes_de(r);
        if (minuscule == c.ordinaires[0] || minuscule == c.ordinaires[1] ||
            minuscule == c.important) {
            if (minuscule.empty()) continue;  // an empty code is no code of a rule
            G.DATE_EVENEMENT = G.AGE.DATEEVENEMENT;
            return date_du_jour(r);
        }
    }
    return false;
}

bool REGLE_DU_JOUR(REGLE r) {
    if (!code_de_la_regle(code_minuscule(G.AGE.UNIQUE.view()), r)) return false;
    if (!date_du_jour(r)) return false;
    textes_de(r);
    return true;
}

bool CODE_IMPORTANT(REGLE r) {
    return equal_padded(code_minuscule(G.AGE.UNIQUE.view()), codes_de(r).important);
}

bool REGLE_DU_CODE(std::string_view code, REGLE* regle, bool* important) {
    std::string minuscule = code_minuscule(code);
    for (REGLE r : REGLES) {
        if (code_de_la_regle(minuscule, r)) {
            if (regle) *regle = r;
            if (important) *important = equal_padded(minuscule, codes_de(r).important);
            return true;
        }
    }
    return false;
}

}  // namespace rappelette
