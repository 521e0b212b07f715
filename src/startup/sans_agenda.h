#pragma once
// The reminder started from a menu without an agenda to read: a box says where it looked and how
// to begin one, where a start at login ends in silence, as the defined behaviour has it.

#include <filesystem>

namespace rappelette {

// `courant` is the folder the program was started in, `dossier` the one the rule gives beyond
// it (the folder chosen or the data folder; may be empty or the same).
void DIRE_SANS_AGENDA(const std::filesystem::path& courant, const std::filesystem::path& dossier);

}  // namespace rappelette
