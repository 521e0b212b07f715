#include "calendar/regles.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "data/ouvre_agenda.h"
#include "data/ouvre_fichier.h"
#include "runtime/runtime.h"
#include "startup/debut.h"
#include "windows/procedures.h"

namespace rappelette {

void CONTROLE_DU_JOUR() {
    // The settings: created when missing, shared with other programs. A file with no record
    // leaves RAP as it was cleared: no re-check.
    OUVRE_FICHIER(RAPPELS());
    RAPPELS().get(1);

    // The agenda is read directly and never created: a missing one is simply an empty day, since
    // eof() answers true on a file that is not open. Anything else that keeps its events from
    // the user is told (OUVRE_AGENDA). Others may only read it while we walk it.
    EPHEMERI().close();
    const bool ouvert = OUVRE_AGENDA(EPHEMERI(), MODE_EXCLUSIF_ECRITURE);
    EPHEMERI().set(rt::store::Order::Record);

    LECTURE_AGENDA lecture(EPHEMERI(), ouvert);
    while (lecture.ENCORE()) {
        EPHEMERI().next();
        // A record that could not be read leaves the previous one in the buffer: testing that
        // again would announce the previous event twice.
        if (!lecture.LECTURE_REUSSIE()) continue;
        // Most records of a big agenda are not due: they are settled without their dates being
        // put into words, which only a rule that fires needs.
        if (!UNE_REGLE_PEUT_SONNER()) continue;
        PREPARER_DATES_EVENEMENT();
        for (REGLE r : REGLES) {
            if (REGLE_DU_JOUR(r)) {
                SONNE_ET_AFFICHE();
                if (CODE_IMPORTANT(r)) TRES_IMPORTANT();
            }
        }
    }

    if (G.RAP.RAPPELS > 0) {
        EPHEMERI().close();
        ATTENTE_EVENEMENT();
    }
    EPHEMERI().close();
}

void SONNE_ET_AFFICHE() {
    G.FICHIER_SON = "ravelot.wav";
    rt::runtime().sound->play_async(G.FICHIER_SON.view());
    AFFICHE_EVENEMENT();
}

}  // namespace rappelette
