#pragma once
// The reading of an event's code: its rule, whether it is important, and the days of notice
// before each occurrence. One reader for the reminder, the editor, the formats and salvage, so
// that all of them agree on which codes fire.
//
//   code    := rule [ "!" ] [ "-" days ] blank*
//   rule    := "u" | "a" | "r" | "h" | "m"      (either case; "r!" is no code)
//   days    := a number from 1 to 365 written without a leading zero
//
// A code of any other form is no code at all and never fires.

#include <string>
#include <string_view>

#include "calendar/regles.h"
#include "data/types.h"

namespace rappelette {

inline constexpr int PREAVIS_MAX = 365;  // the longest notice, in days

struct CODE_LU {
    bool connu = false;
    REGLE regle = REGLE::UNIQUE;
    bool important = false;
    int avant = 0;  // days of notice before each occurrence; 0 = on the day only
};

CODE_LU LIRE_CODE(std::string_view code) noexcept;

// The code to store for `base` (a code without notice, such as "a" or "H!") with `avant` days
// of notice: "a-3", "H!-10"; `base` alone, its trailing blanks set aside, when `avant` is 0.
// The notice of a code that already has one is replaced.
std::string CODE_AVEC_PREAVIS(std::string_view base, int avant);

// The code without its notice: "a!-3" gives "a!"; a code that is no code is given back as it is,
// its trailing blanks set aside.
std::string CODE_SANS_PREAVIS(std::string_view code);

// The words that head an event's text on a day of its notice: "Demain : " for 1 day, "Dans 3
// jours : " for 3 (Windows-1252, as the windows show it).
std::string ENTETE_PREAVIS(LONG jours);

// The words that head the text of an event that fell due on day `jour`, a day the reminder did
// not run: "Manqué le samedi 19 décembre : ".
std::string ENTETE_MANQUE(LONG jour);

}  // namespace rappelette
