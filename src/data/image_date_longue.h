#pragma once
// The "d18" picture as derived once from the long-date pattern: up to three date elements in the
// order they are written, each followed by the literal text that comes after it in the pattern.

#include <array>
#include <cstddef>

#include "data/types.h"

namespace rappelette {

enum GENRE_ELEMENT_DATE : BYTE {
    ELEMENT_JOUR = 1,
    ELEMENT_MOIS = 2,
    ELEMENT_ANNEE = 3,
};

// Windows holds a long-date pattern of at most 80 characters, so no literal is longer.
inline constexpr std::size_t LONGUEUR_SUITE_MAX = 80;

struct ELEMENT_DATE_LONGUE {
    BYTE GENRE = 0;    // GENRE_ELEMENT_DATE
    BYTE LETTRES = 0;  // letters of its run in the pattern (d, dd; M to MMMM; y to yyyy), at most 4
    BYTE LONGUEUR_SUITE = 0;
    std::array<char, LONGUEUR_SUITE_MAX> SUITE{};  // literal text after it, Windows-1252
};

struct IMAGE_DATE_LONGUE {
    bool PREPAREE = false;
    BYTE NOMBRE = 0;    // elements in use
    SHORT LARGEUR = 0;  // width of the text, a month name counted with its nine letters
    std::array<ELEMENT_DATE_LONGUE, 3> ELEMENTS{};
};

}  // namespace rappelette
