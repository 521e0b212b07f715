#include "data/ouvre_fichier.h"

#include "data/fichiers.h"
#include "runtime/runtime.h"

namespace rappelette {

namespace {

// The warnings OUVRE_FICHIER shows, by id.
constexpr LONG FICHIER_INVALIDE = 1;
constexpr LONG CLE_INVALIDE = 2;
constexpr LONG ERREUR_RECONSTRUCTION = 3;
constexpr LONG ERREUR_CREATION = 4;
constexpr LONG ERREUR_OUVERTURE_APRES_CREATION = 5;
constexpr LONG ERREUR_ACCES = 30;

int code_erreur() { return rt::runtime().store->error_code(); }

// NAME leaves the error code alone, so the warning still quotes the failure that led to it.
LONG avertir(rt::store::File& fichier, LONG id) { return AVERTISSEMENT(id, fichier.name(), ""); }

// A missing file: created empty, then opened. Every failure on the way ends the program.
void CREER(rt::store::File& fichier, BYTE mode) {
    fichier.create();
    if (code_erreur() != rt::store::kOk) {
        avertir(fichier, ERREUR_CREATION);
        return;
    }
    fichier.open(mode);
    if (code_erreur() == rt::store::kOk) return;
    avertir(fichier, ERREUR_OUVERTURE_APRES_CREATION);
}

}  // namespace

void OUVRE_FICHIER(rt::store::File& fichier, std::optional<BYTE> creer, std::optional<BYTE> mode) {
    const BYTE mode_effectif = mode.value_or(MODE_PARTAGE);

    fichier.open(mode_effectif);
    if (code_erreur() == rt::store::kFileLocked) {
        // A lock may have been left by a process that died: let the store take it over once
        // the file has stayed unchanged under it long enough, then try once more.
        (void)fichier.send("Recover=10");
        fichier.open(mode_effectif);
    }

    switch (code_erreur()) {
        case rt::store::kOk:
        case rt::store::kFileAlreadyOpen:
            return;
        case rt::store::kFileNotFound:
            if (!creer || *creer == 1) {
                CREER(fichier, mode_effectif);
            } else {
                avertir(fichier, ERREUR_CREATION);
            }
            return;
        case rt::store::kInvalidRecordDeclaration:
            avertir(fichier, FICHIER_INVALIDE);
            return;
        case rt::store::kKeyMustBeRebuilt:
            // Non ends the program inside the warning; any other answer asks for the rebuild.
            avertir(fichier, CLE_INVALIDE);
            fichier.build();
            if (code_erreur() != rt::store::kOk) {
                avertir(fichier, ERREUR_RECONSTRUCTION);
                return;
            }
            fichier.open(mode_effectif);
            break;
        default:
            break;
    }

    if (code_erreur() != rt::store::kOk) {
        if (avertir(fichier, ERREUR_ACCES) != 0) rt::runtime().ui->halt("Erreur disque");
    }
}

}  // namespace rappelette
