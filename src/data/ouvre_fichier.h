#pragma once
// Opening a data file with recovery, and the standard warnings.

#include <optional>
#include <string_view>

#include "data/types.h"
#include "runtime/store/store.h"

namespace rappelette {

// Opens `fichier`; on return it is open (in the mode asked for, or in its earlier mode when it was
// open already). Every other outcome ends the program after its warnings. An omitted argument
// (std::nullopt) is told apart from any value: `creer` omitted or 1 creates a missing file;
// `mode` omitted means 42h.
void OUVRE_FICHIER(rt::store::File& fichier, std::optional<BYTE> creer = std::nullopt,
                   std::optional<BYTE> mode = std::nullopt);

// Shows the standard warning `id` with the two texts and the store's current error; returns the
// button pressed, or ends the program through the halt for the warnings that do.
LONG AVERTISSEMENT(LONG id, std::string_view texte1, std::string_view texte2);

}  // namespace rappelette
