#include "data/ouvre_agenda.h"

#include <chrono>
#include <string>

#include "data/ouvre_fichier.h"
#include "runtime/runtime.h"
#include "runtime/store/salvage.h"
#include "runtime/text/cp1252.h"

namespace rappelette {

namespace {

constexpr LONG FICHIER_INVALIDE = 1;
constexpr LONG ERREUR_ACCES = 30;
constexpr LONG ERREUR_LECTURE = 35;
// The system's code for a file that is not there, quoted with the remains of a repair.
constexpr int ERREUR_FICHIER_ABSENT = 2;

// An editor's change takes a fraction of a second; a program that holds the agenda longer is
// not about to let it go.
constexpr auto ATTENTE_ECRIVAIN = std::chrono::seconds(5);

int code_erreur() { return rt::runtime().store->error_code(); }

}  // namespace

bool OUVRE_AGENDA(rt::store::File& fichier, BYTE mode) {
    rt::store::OpenPolicy politique;
    politique.despite_damaged_key = true;
    politique.wait_for_sharing = ATTENTE_ECRIVAIN;
    fichier.open(mode, politique);
    switch (code_erreur()) {
        case rt::store::kOk:
            return true;
        case rt::store::kFileNotFound: {
            // No agenda yet is an empty day; an agenda that a repair set aside, or one under
            // repair, is not: told like a file that cannot be opened, naming what stands there.
            const auto restes =
                rt::store::repair_remains(rt::runtime().store->fs(), fichier.path());
            if (restes.empty()) return false;
            std::string texte = "agenda absent, mais une réparation a laissé " + restes.front();
            if (restes.size() > 1) {
                texte += " (et " + std::to_string(restes.size() - 1) + " autre(s))";
            }
            texte += " ; voir rappelette-agenda verifier";
            // Boxes show Windows-1252; the names of the store's own are ASCII.
            rt::runtime().store->set_system_error(ERREUR_FICHIER_ABSENT,
                                                  rt::text::from_utf8(texte).value_or(texte));
            AVERTISSEMENT(ERREUR_ACCES, fichier.name(), "");
            return false;
        }
        case rt::store::kInvalidRecordDeclaration:
            AVERTISSEMENT(FICHIER_INVALIDE, fichier.name(), "");
            return false;
        case rt::store::kFileSystemError:
            // Once told, a failure of the system may well be past (a damaged journal set aside
            // is): the day's events are worth one more try, in silence.
            AVERTISSEMENT(ERREUR_ACCES, fichier.name(), "");
            fichier.open(mode, politique);
            return code_erreur() == rt::store::kOk;
        default:
            AVERTISSEMENT(ERREUR_ACCES, fichier.name(), "");
            return false;
    }
}

LECTURE_AGENDA::LECTURE_AGENDA(rt::store::File& fichier, bool ouvert)
    : store_(*rt::runtime().store), fichier_(fichier), ouvert_(ouvert) {}

bool LECTURE_AGENDA::ENCORE() {
    // EOF leaves the code as it stood unless it fails itself, and the windows of the last event
    // have left theirs: cleared first, whatever is left afterwards is EOF's own failure. Nearly
    // always the last read left it clear already, and clearing it again costs a text per record.
    if (const rt::store::Error& e = store_.error(); e.code != rt::store::kOk || !e.text.empty() ||
                                                    !e.system_text.empty() || e.system_code != 0) {
        store_.set_error(rt::store::kOk);
    }
    const bool fin = fichier_.eof();
    if (fin && ouvert_ && store_.error_code() != rt::store::kOk) SIGNALER();
    return !fin;
}

bool LECTURE_AGENDA::LECTURE_REUSSIE() {
    if (store_.error_code() == rt::store::kOk) return true;
    SIGNALER();
    return false;
}

void LECTURE_AGENDA::SIGNALER() {
    if (signalee_) return;
    signalee_ = true;
    AVERTISSEMENT(ERREUR_LECTURE, fichier_.name(), "");
}

}  // namespace rappelette
