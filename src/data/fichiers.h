#pragma once
// The program's two data files, bound to their record buffers in G.

#include <memory>
#include <string_view>

#include "data/types.h"
#include "runtime/store/store.h"

namespace rappelette {

// Declared layouts, shared with the agenda editor.
const rt::store::Layout& LAYOUT_EPHEMERI();
const rt::store::Layout& LAYOUT_RAPPELS();

// The code and the date of record i of a piece of the agenda (File::next_piece), read where
// they stand.
std::string_view CODE_EN_PLACE(const rt::store::File::Piece& morceau, std::uint32_t i);
LONG DATE_EN_PLACE(const rt::store::File::Piece& morceau, std::uint32_t i);

// Access modes the program uses.
inline constexpr std::uint8_t MODE_PARTAGE = 0x42;            // read+write, others read+write
inline constexpr std::uint8_t MODE_EXCLUSIF_ECRITURE = 0x22;  // read+write, others only read

struct Fichiers {
    explicit Fichiers(rt::store::Store& store);
    rt::store::File EPHEMERI;
    rt::store::File RAPPELS;
};

// The files of the running program, bound to G.AGE and G.RAP in the installed runtime's store.
// INSTALLER_FICHIERS() (re)binds them; the start-up and tests call it once the runtime exists.
Fichiers& FICHIERS();
void INSTALLER_FICHIERS();
void RETIRER_FICHIERS();

inline rt::store::File& EPHEMERI() { return FICHIERS().EPHEMERI; }
inline rt::store::File& RAPPELS() { return FICHIERS().RAPPELS; }

}  // namespace rappelette
