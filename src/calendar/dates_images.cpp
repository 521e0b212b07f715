// The pictures under which values are shown: "d06", "d18", "T4" and "N2B".

#include <string>

#include "calendar/dates.h"
#include "calendar/dates_calendrier.h"
#include "calendar/dates_image_d18.h"
#include "runtime/text/fixed_string.h"

namespace rappelette {

namespace {

// Turns a number into display text, the picture name choosing how it is read: as a day serial, a
// time value or a small count. FORMATER tries the names in turn and hands the value to one writer;
// the "d18" writer also depends on the picture kept in G. Values with nothing to show become
// blanks or a zero time, not an error.
char CHIFFRE(LONG v) { return static_cast<char>('0' + v % 10); }

std::string IMAGE_D06(LONG serie) {
    const DATE_DECOMPOSEE d = DECOMPOSER_SERIE(serie);
    if (d.MOIS == 0) return "  /  /    ";
    std::string t;
    t += CHIFFRE(d.JOUR / 10);
    t += CHIFFRE(d.JOUR);
    t += '/';
    t += CHIFFRE(d.MOIS / 10);
    t += CHIFFRE(d.MOIS);
    t += '/';
    t += CHIFFRE(d.ANNEE / 1000);
    t += CHIFFRE(d.ANNEE / 100);
    t += CHIFFRE(d.ANNEE / 10);
    t += CHIFFRE(d.ANNEE);
    return t;
}

std::string IMAGE_T4(LONG temps) {
    // A time value is one more than the hundredths since midnight, so 4 980 001 leaves 4 980 000
    // and shows 13:50:00. Zero and values out of range show as midnight, " 0:00:00".
    LONG reste = temps >= 1 && temps <= HEURE_MAX ? temps - 1 : 0;
    const LONG heures = reste / 360'000;
    reste %= 360'000;
    const LONG minutes = reste / 6'000;
    reste %= 6'000;
    const LONG secondes = reste / 100;
    std::string t;
    t += heures >= 10 ? CHIFFRE(heures / 10) : ' ';
    t += CHIFFRE(heures);
    t += ':';
    t += CHIFFRE(minutes / 10);
    t += CHIFFRE(minutes);
    t += ':';
    t += CHIFFRE(secondes / 10);
    t += CHIFFRE(secondes);
    return t;
}

// Values wider than the two positions do not occur; should one come, it is shown whole rather
// than cut.
std::string IMAGE_N2B(LONG valeur) {
    if (valeur == 0) return "  ";
    std::string t = std::to_string(valeur);
    // Keeps single digits aligned on the right: 7 gives " 7".
    if (t.size() < 2) t.insert(0, 2 - t.size(), ' ');
    return t;
}

}  // namespace

std::string FORMATER(LONG valeur, std::string_view image) {
    using rt::text::equal_padded;
    if (equal_padded(image, "d06")) return IMAGE_D06(valeur);
    if (equal_padded(image, "d18")) return ECRIRE_IMAGE_D18(valeur);
    if (equal_padded(image, "T4")) return IMAGE_T4(valeur);
    if (equal_padded(image, "N2B")) return IMAGE_N2B(valeur);
    return std::to_string(valeur);
}

}  // namespace rappelette
