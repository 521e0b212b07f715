#pragma once
// Day serials, time values, pictures and the French date texts.

#include <string>
#include <string_view>

#include "data/types.h"

namespace rappelette {

inline constexpr LONG SERIE_MIN = 4;          // 1 January 1801
inline constexpr LONG SERIE_MAX = 2'994'626;  // 31 December 9999
inline constexpr LONG HEURE_MAX = 8'640'000;  // 23:59:59.99

// The serial of a date, or 0 (no date) when the date does not exist or lies outside 1801-9999.
LONG SERIE_DE_DATE(LONG annee, LONG mois, LONG jour);

LONG AUJOURDHUI();  // today's serial, local clock of the runtime
LONG HORLOGE();     // the local time as a time value (0 at exactly midnight)
LONG ANNEE_DE(LONG serie);
LONG MOIS_DE(LONG serie);
LONG JOUR_DE(LONG serie);
LONG NUMERO_JOUR(LONG serie);  // 0 = Sunday .. 6 = Saturday, also for negative serials

// "d06", "d18", "T4", "N2B" (trailing blanks of the picture do not count). Any other picture
// gives the value as plain decimal text, so that nothing shown is ever lost.
std::string FORMATER(LONG valeur, std::string_view image);
LONG VALEUR_TEXTE(std::string_view texte);

// Derives the "d18" picture from the long-date pattern into G.IMAGE_D18 (once, at start-up).
// A pattern without day, month or year gives the picture of "ddd', 'MMMM' 'dd', 'yyyy". Under
// "d18" a serial outside the valid range shows blanks for its digits and no month name.
void PREPARER_IMAGE_D18(std::string_view motif);

// Reads G.DATE_A_ECRIRE; writes G.DATE_LONGUE and G.JOUR_SEMAINE. A serial outside the valid
// range has a weekday but no date: DATE_LONGUE then holds the day name alone.
void DATE_EN_LETTRES();

// The day name, day and month of a serial in the same French words, without the year ("samedi 19
// décembre"); the day name alone for a serial outside the valid range.
std::string JOUR_ET_MOIS_EN_LETTRES(LONG serie);

}  // namespace rappelette
