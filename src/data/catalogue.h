#pragma once
// The catalogue of the program's standard warnings, kept as data: one row per message box, read
// by AVERTISSEMENT. Texts are Windows-1252 once the catalogue is built.

#include <string>
#include <string_view>
#include <vector>

#include "data/types.h"
#include "runtime/store/store.h"
#include "runtime/ui/window_layer.h"

namespace rappelette::catalogue {

// A message is a run of pieces joined as they stand: literal texts and the texts of the call.
enum class Genre : std::uint8_t {
    Litteral,
    Texte1,
    Texte1Minuscules,  // text 1 in lower case
    Texte2,
    TexteErreur,
};

struct Morceau {
    Genre genre = Genre::Litteral;
    std::string texte;  // Litteral only
};

// A few ids choose their caption and message by the call; their rows carry the condition and
// come before the row that applies otherwise.
enum class Condition : std::uint8_t {
    Aucune,       // always applies
    CodeNulOu89,  // error code at entry 0 or 89
    Texte1Bas,    // text 1 equals "Bas" (trailing blanks ignored, case counts)
    Texte1Put,    // text 1 equals "Put"
};

// What follows the answer.
enum class Suite : std::uint8_t {
    Reponse,       // return the button pressed
    Arret,         // halt with `arret`
    ArretSurNon,   // Non halts with `arret`; any other answer returns 2
    SansResultat,  // nothing reads the result: the button pressed is returned
};

struct Avertissement {
    LONG id = 0;
    Condition condition = Condition::Aucune;
    std::string titre;
    rt::ui::Icon icone = rt::ui::Icon::None;
    int boutons = 0;
    int defaut = 0;
    std::vector<Morceau> message;
    Suite suite = Suite::Reponse;
    std::string arret;  // the halt's message
};

inline constexpr LONG PREMIER_ID = 1;
inline constexpr LONG DERNIER_ID = 38;
inline constexpr std::size_t LONGUEUR_TEXTE_ERREUR = 150;

// Every row, in id order, built once.
const std::vector<Avertissement>& CATALOGUE();

// The row that applies to this call, or none for an id outside the catalogue.
const Avertissement* TROUVER(LONG id, int code_entree, std::string_view texte1);

// The store's error as the warnings quote it: its text and code, or for a low-level failure (90)
// the system's text and code behind it.
STRING<LONGUEUR_TEXTE_ERREUR> TEXTE_ERREUR(const rt::store::Error& erreur);

// The message of a row with the texts of the call, each inserted without its trailing blanks.
std::string COMPOSER(const Avertissement& a, std::string_view texte1, std::string_view texte2,
                     std::string_view texte_erreur);

// AVERTISSEMENT on a given window layer and store error: shows the row and acts on the answer.
LONG MONTRER(rt::ui::WindowLayer& ui, const rt::store::Error& erreur, LONG id,
             std::string_view texte1, std::string_view texte2);

}  // namespace rappelette::catalogue
