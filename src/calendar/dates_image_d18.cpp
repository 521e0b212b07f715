// Deriving the "d18" picture from a long-date pattern (d, dd day; M to MMMM month; y to yyyy
// year; single quotes around literal text), and writing a date under it.

#include "calendar/dates_image_d18.h"

#include <array>
#include <optional>
#include <string_view>

#include "calendar/dates.h"
#include "calendar/dates_calendrier.h"
#include "data/globales.h"
#include "runtime/runtime.h"

namespace rappelette {

namespace {

// Turns a long-date pattern into a small list of elements (day, month, year, each with the literal
// text after it) and writes serials from that list. PREPARER_IMAGE_D18 parses the pattern through
// DERIVER and stores the result in G.IMAGE_D18, which ECRIRE_IMAGE_D18 reads on each call,
// preparing it first if nothing has. The pattern is thus parsed once, not for each date written.
// The total width is worked out while parsing, and the writer pads its text to it.
constexpr std::string_view MOTIF_DE_SECOURS = "ddd', 'MMMM' 'dd', 'yyyy";
constexpr std::size_t LETTRES_NOM_MOIS = 9;

bool EST_LETTRE_ELEMENT(char c) { return c == 'd' || c == 'M' || c == 'y'; }

// The index after the quoted text that opens at `i` (the end when it is never closed).
std::size_t APRES_GUILLEMETS(std::string_view motif, std::size_t i) {
    const std::size_t fin = motif.find('\'', i + 1);
    return fin == std::string_view::npos ? motif.size() : fin + 1;
}

std::size_t LONGUEUR_SUITE_DE(std::string_view motif, std::size_t i, char lettre) {
    std::size_t n = 0;
    while (i + n < motif.size() && motif[i + n] == lettre) ++n;
    return n;
}

// The first run of `lettre` outside quotes at or after `debut`.
std::optional<std::size_t> PREMIERE_SUITE(std::string_view motif, std::size_t debut, char lettre) {
    std::size_t i = debut;
    while (i < motif.size()) {
        if (motif[i] == '\'') {
            i = APRES_GUILLEMETS(motif, i);
        } else if (motif[i] == lettre) {
            return i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// The literal after an element ending at `i`: a quoted part that follows at once, otherwise
// the characters up to the next quote or date letter.
std::string_view TEXTE_APRES(std::string_view motif, std::size_t i) {
    if (i < motif.size() && motif[i] == '\'') {
        const std::size_t fin = motif.find('\'', i + 1);
        return fin == std::string_view::npos ? motif.substr(i + 1)
                                             : motif.substr(i + 1, fin - i - 1);
    }
    // When the element ends the pattern, the loop does not run and the literal is empty.
    std::size_t fin = i;
    while (fin < motif.size() && motif[fin] != '\'' && !EST_LETTRE_ELEMENT(motif[fin])) ++fin;
    return motif.substr(i, fin - i);
}

// The widest text ECRIRE_IMAGE_D18 can write for an element, so the two must change together. A
// month of four letters counts as a full 9-character name even when the actual name is shorter.
std::size_t LARGEUR_ELEMENT(BYTE genre, BYTE lettres) {
    if (genre == ELEMENT_MOIS) return lettres >= 4 ? LETTRES_NOM_MOIS : lettres == 3 ? 3 : 2;
    if (genre == ELEMENT_ANNEE) return lettres;
    return 2;
}

std::optional<IMAGE_DATE_LONGUE> DERIVER(std::string_view motif) {
    std::size_t i = 0;
    if (i < motif.size() && motif[i] == '\'') i = APRES_GUILLEMETS(motif, i);
    // A run of three or more d is a weekday name, which the picture does not show. It is stepped
    // over here so that the search for the day number below, which starts at i, does not stop on
    // it.
    if (LONGUEUR_SUITE_DE(motif, i, 'd') >= 3) i += LONGUEUR_SUITE_DE(motif, i, 'd');
    while (i < motif.size() && !EST_LETTRE_ELEMENT(motif[i])) {
        i = motif[i] == '\'' ? APRES_GUILLEMETS(motif, i) : i + 1;
    }
    if (i >= motif.size()) return std::nullopt;

    using ORDRE = std::array<BYTE, 3>;
    // The first date letter alone settles the order of all three elements. In "ddd', 'MMMM' 'dd',
    // 'yyyy" the weekday and its quoted comma are skipped, i stands on the first M, and the order
    // is month, day, year.
    const ORDRE ordre = motif[i] == 'd'   ? ORDRE{ELEMENT_JOUR, ELEMENT_MOIS, ELEMENT_ANNEE}
                        : motif[i] == 'M' ? ORDRE{ELEMENT_MOIS, ELEMENT_JOUR, ELEMENT_ANNEE}
                                          : ORDRE{ELEMENT_ANNEE, ELEMENT_MOIS, ELEMENT_JOUR};

    IMAGE_DATE_LONGUE image;
    image.PREPAREE = true;
    std::size_t largeur = 0;
    for (BYTE genre : ordre) {
        const char lettre = genre == ELEMENT_JOUR ? 'd' : genre == ELEMENT_MOIS ? 'M' : 'y';
        // Each search starts again from i, not from the previous element, since the letters may
        // stand in the pattern in another order than the one chosen.
        const auto debut = PREMIERE_SUITE(motif, i, lettre);
        if (!debut) continue;
        const std::size_t suite = LONGUEUR_SUITE_DE(motif, *debut, lettre);
        auto& element = image.ELEMENTS[image.NOMBRE++];
        element.GENRE = genre;
        element.LETTRES = static_cast<BYTE>(suite < 4 ? suite : 4);
        const std::string_view texte = TEXTE_APRES(motif, *debut + suite);
        // The literal is cut to what SUITE can hold, and the width below counts the cut length, so
        // it matches what is written.
        const std::size_t n = texte.size() < LONGUEUR_SUITE_MAX ? texte.size() : LONGUEUR_SUITE_MAX;
        for (std::size_t k = 0; k < n; ++k) element.SUITE[k] = texte[k];
        element.LONGUEUR_SUITE = static_cast<BYTE>(n);
        // For "ddd', 'MMMM' 'dd', 'yyyy" this adds 9 + 1 for the month and its blank, 2 + 2 for
        // the day and its comma and blank, then 4 for the year: 18.
        largeur += LARGEUR_ELEMENT(element.GENRE, element.LETTRES) + n;
    }
    image.LARGEUR = static_cast<SHORT>(largeur);
    return image;
}

// Appends exactly two characters whatever the value: 7 gives "07" with zeros and " 7" without, and
// a missing date gives two blanks.
void DEUX_POSITIONS(std::string& texte, LONG valeur, bool zeros, bool vide) {
    if (vide) {
        texte += "  ";
        return;
    }
    texte += valeur >= 10 ? static_cast<char>('0' + valeur / 10 % 10) : zeros ? '0' : ' ';
    texte += static_cast<char>('0' + valeur % 10);
}

}  // namespace

void PREPARER_IMAGE_D18(std::string_view motif) {
    auto image = DERIVER(motif);
    // The fallback can be dereferenced unchecked because it holds date letters outside quotes, the
    // one thing DERIVER needs to give a picture.
    G.IMAGE_D18 = image ? *image : *DERIVER(MOTIF_DE_SECOURS);
}

std::string ECRIRE_IMAGE_D18(LONG serie) {
    if (!G.IMAGE_D18.PREPAREE) PREPARER_IMAGE_D18(rt::system::kFrenchLongDatePattern);
    const IMAGE_DATE_LONGUE& image = G.IMAGE_D18;
    const DATE_DECOMPOSEE date = DECOMPOSER_SERIE(serie);
    const bool vide = date.MOIS == 0;  // outside the valid range: no digits, no name
    const auto& noms = rt::runtime().locale.month_names();
    // The test of vide comes first because month 0 would otherwise index before the start of the
    // names. A month beyond the list gives an empty name.
    const std::string_view nom =
        !vide && static_cast<std::size_t>(date.MOIS) <= noms.size()
            ? std::string_view(noms[static_cast<std::size_t>(date.MOIS) - 1])
            : std::string_view();

    std::string texte;
    for (std::size_t e = 0; e < image.NOMBRE && e < image.ELEMENTS.size(); ++e) {
        const auto& element = image.ELEMENTS[e];
        switch (element.GENRE) {
            case ELEMENT_JOUR:
                DEUX_POSITIONS(texte, date.JOUR, element.LETTRES >= 2, vide);
                break;
            case ELEMENT_MOIS:
                if (element.LETTRES <= 2) {
                    DEUX_POSITIONS(texte, date.MOIS, element.LETTRES == 2, vide);
                } else {
                    // The name is not padded here, so a short one draws the following text to the
                    // left; the blanks are added at the end of the whole text.
                    texte += nom.substr(0, element.LETTRES == 3 ? 3 : LETTRES_NOM_MOIS);
                }
                break;
            case ELEMENT_ANNEE: {
                // The last digits of the four; a valid year always has four.
                const std::string annee = vide ? std::string(4, ' ') : std::to_string(date.ANNEE);
                const std::size_t chiffres = element.LETTRES < 4 ? element.LETTRES : 4;
                texte += annee.substr(annee.size() - chiffres);
                break;
            }
            default:
                break;
        }
        texte.append(element.SUITE.data(), element.LONGUEUR_SUITE < LONGUEUR_SUITE_MAX
                                               ? element.LONGUEUR_SUITE
                                               : LONGUEUR_SUITE_MAX);
    }
    const auto largeur = static_cast<std::size_t>(image.LARGEUR);
    // With the fallback picture, a three-letter month name gives 3 + 1 + 4 + 4 = 12 characters, so
    // six blanks follow to reach 18.
    if (texte.size() < largeur) texte.append(largeur - texte.size(), ' ');
    return texte;
}

}  // namespace rappelette
