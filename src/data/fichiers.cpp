/*
 * Pairs each record layout with the bytes of its buffer in G and keeps the two resulting files in
 * one replaceable instance. INSTALLER_FICHIERS() needs the runtime's store to exist, and
 * FICHIERS() may be called only between it and RETIRER_FICHIERS(). The EN_PLACE readers work on a
 * piece's bytes directly and leave G alone.
 */
#include "data/fichiers.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <optional>

#include "data/globales.h"
#include "runtime/runtime.h"

namespace rappelette {

namespace {

using rt::store::Field;
using rt::store::FieldType;
using rt::store::Kind;
using rt::store::Layout;

// A view of the object itself, not a copy, so the record must outlive whatever is bound to it.
std::span<std::byte> octets(auto& enregistrement) {
    return std::as_writable_bytes(std::span(&enregistrement, 1));
}

std::unique_ptr<Fichiers>& instance() {
    static std::unique_ptr<Fichiers> f;
    return f;
}

}  // namespace

// Offsets and lengths must match AGE_Enregistrement: 4 + 8 + 120 = 132 bytes.
const Layout& LAYOUT_EPHEMERI() {
    static const Layout l{"EPHEMERI",
                          "AGE",
                          Kind::Keyed,
                          132,
                          {Field{"DATEEVENEMENT", FieldType::Long, 0, 4},
                           Field{"UNIQUE", FieldType::Text, 4, 8},
                           Field{"COMMENTAIRE", FieldType::Text, 12, 120}},
                          {"DATEEVENEMENT"},
                          "KEYDATEEVENEMENT"};
    return l;
}

const Layout& LAYOUT_RAPPELS() {
    static const Layout l{"RAPPELS",
                          "RAP",
                          Kind::Plain,
                          8,
                          {Field{"RAPPELS", FieldType::Long, 0, 4},
                           Field{"DEMARRAGE", FieldType::Long, 4, 4}},
                          {},
                          ""};
    return l;
}

// The view points into the piece's bytes and lasts no longer than they do; i must lie within the
// piece. For i = 2 the record starts at byte 264 and its code at 268.
std::string_view CODE_EN_PLACE(const rt::store::File::Piece& morceau, std::uint32_t i) {
    const std::byte* r = morceau.records.data() + std::size_t{i} * sizeof(AGE_Enregistrement);
    return {reinterpret_cast<const char*>(r) + offsetof(AGE_Enregistrement, UNIQUE),
            sizeof(AGE_Enregistrement::UNIQUE)};
}

// memcpy, because a record inside a byte buffer need not be aligned for a LONG.
LONG DATE_EN_PLACE(const rt::store::File::Piece& morceau, std::uint32_t i) {
    const std::byte* r = morceau.records.data() + std::size_t{i} * sizeof(AGE_Enregistrement);
    LONG date;
    std::memcpy(&date, r + offsetof(AGE_Enregistrement, DATEEVENEMENT), sizeof date);
    return date;
}

Fichiers::Fichiers(rt::store::Store& store)
    : EPHEMERI(store, LAYOUT_EPHEMERI(), octets(G.AGE)),
      RAPPELS(store, LAYOUT_RAPPELS(), octets(G.RAP)) {}

Fichiers& FICHIERS() {
    assert(instance() && "INSTALLER_FICHIERS() must run first");
    return *instance();
}

// The old pair is destroyed first; assignment alone would build the new one while the old still
// existed. References obtained earlier from FICHIERS() end here.
void INSTALLER_FICHIERS() {
    instance().reset();
    instance() = std::make_unique<Fichiers>(*rt::runtime().store);
}

void RETIRER_FICHIERS() { instance().reset(); }

}  // namespace rappelette
