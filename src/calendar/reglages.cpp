/*
 * Hands the runtime its seven localisation settings, the captions and month names as
 * comma-separated lists and the rest as the keyword WINDOWS.
 */
#include "calendar/reglages.h"

#include "runtime/runtime.h"

namespace rappelette {

void APPLIQUER_REGLAGES() {
    using rt::locale::Setting;
    auto& r = rt::runtime();
    // The French captions and month names, written here as Windows-1252 bytes.
    r.apply(Setting::ButtonCaptions,
            "OK,&Oui,&Non,A&bandonner,&R\xE9"
            "essayer,&Ignorer,Annuler,Aid&e");
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
    // here the c of "cembre".
    r.apply(Setting::MonthNames,
            "Janvier,F\xE9vrier,Mars,Avril,Mai,Juin,Juillet,Ao\xFBt,Septembre,Octobre,Novembre,"
            "D\xE9"
            "cembre");
    r.apply(Setting::ShortMonthNames,
            "Jan,F\xE9v,Mar,Avr,Mai,Jun,Jui,Ao\xFB,Sep,Oct,Nov,D\xE9"
            "c");
    r.apply(Setting::CharacterSet, "WINDOWS");
    r.apply(Setting::Collation, "WINDOWS");
    r.apply(Setting::CasePairs, "WINDOWS");
    r.apply(Setting::AmPm, "WINDOWS");
}

}  // namespace rappelette
