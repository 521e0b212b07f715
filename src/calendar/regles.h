#pragma once
// The recurrence rules of the daily scan, shared with the agenda editor so that both always agree
// on what is due.

#include <string_view>

#include "data/types.h"

namespace rappelette {

enum class REGLE { UNIQUE, ANNUEL, HEBDO, MENSUEL };
inline constexpr REGLE REGLES[] = {REGLE::UNIQUE, REGLE::ANNUEL, REGLE::HEBDO, REGLE::MENSUEL};

// For the record in G.AGE: DATE_EVENEMENT, DATE_COURTE, then DATE_A_ECRIRE and DATE_EN_LETTRES
// (so JOUR_SEMAINE names the event's weekday).
void PREPARER_DATES_EVENEMENT();

// Whether a rule may fire today for the record in G.AGE: its code selects a rule whose date test
// holds, tested as REGLE_DU_JOUR tests them but without putting any date into words (sets
// DATE_EVENEMENT only). A record for which it is false fires no rule, so the scan settles it
// without PREPARER_DATES_EVENEMENT.
bool UNE_REGLE_PEUT_SONNER();
// The same test for a record read where it stands, its code and date given: nothing is set.
bool UNE_REGLE_PEUT_SONNER(std::string_view code, LONG date);

// Whether rule `r` fires today for the record in G.AGE (after PREPARER_DATES_EVENEMENT): on the
// day of an occurrence, or on one of the days of notice the code gives before it. When it does,
// TEXTE_QUAND and TYPE_EVENEMENT are set, and JOURS_AVANT to the days until the occurrence it
// announces (0 = today; the nearest one when several fall within the notice).
bool REGLE_DU_JOUR(REGLE r);

// Whether an occurrence of the event of code `code` and date `date` falls on day `jour` (the day
// itself: the notice plays no part). A code that is no code falls on no day.
bool TOMBE_LE(std::string_view code, LONG date, LONG jour);

// TEXTE_QUAND and TYPE_EVENEMENT of the rule the code in G.AGE selects (after
// PREPARER_DATES_EVENEMENT), whatever the day; false, and nothing set, for a code that is no code.
bool TEXTES_DE_L_EVENEMENT();

// Whether G.AGE.UNIQUE is the important code of rule `r` ("u!", "a!", "h!", "m!").
bool CODE_IMPORTANT(REGLE r);

// The rule a code selects, if any ("U", "a ", "r", "a-3" ... compared lower-cased, trailing blanks
// aside; LIRE_CODE of calendar/preavis.h tells the notice as well).
bool REGLE_DU_CODE(std::string_view code, REGLE* regle, bool* important);

}  // namespace rappelette
