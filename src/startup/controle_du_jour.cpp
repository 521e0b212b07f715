#include "calendar/preavis.h"
#include "calendar/regles.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "data/ouvre_agenda.h"
#include "data/ouvre_fichier.h"
#include "runtime/runtime.h"
#include "startup/debut.h"
#include "startup/jours_manques.h"
#include "windows/procedures.h"

namespace rappelette {

void CONTROLE_DU_JOUR() {
    // The settings: created when missing, shared with other programs. A file with no record
    // leaves RAP as it was cleared: no re-check.
    OUVRE_FICHIER(RAPPELS());
    RAPPELS().get(1);
    const JOURS_A_RATTRAPER manques = NOTER_JOUR_DE_PASSAGE();

    // The agenda is read directly and never created: a missing one is simply an empty day, since
    // eof() answers true on a file that is not open. Anything else that keeps its events from
    // the user is told (OUVRE_AGENDA). Others may only read it while we walk it.
    EPHEMERI().close();
    const bool ouvert = OUVRE_AGENDA(EPHEMERI(), MODE_EXCLUSIF_ECRITURE);

    LECTURE_AGENDA lecture(EPHEMERI(), ouvert);
    ANNONCER_JOURS_MANQUES(manques, lecture);
    EPHEMERI().set(rt::store::Order::Record);

    // The records are taken a piece at a time and tested where they stand: only one a rule may
    // fire for comes into G.AGE, to be tested again there and announced as before.
    while (lecture.ENCORE()) {
        const rt::store::File::Piece morceau = EPHEMERI().next_piece();
        // A record that could not be read leaves nothing to test; the walk goes on past it.
        if (!lecture.LECTURE_REUSSIE()) continue;
        for (std::uint32_t i = 0; i < morceau.count; ++i) {
            // Most records of a big agenda are not due: they are settled without being copied,
            // and without their dates being put into words, which only a rule that fires needs.
            if (!UNE_REGLE_PEUT_SONNER(CODE_EN_PLACE(morceau, i), DATE_EN_PLACE(morceau, i))) {
                continue;
            }
            EPHEMERI().take(static_cast<std::int32_t>(morceau.first + i));
            if (!UNE_REGLE_PEUT_SONNER()) continue;
            PREPARER_DATES_EVENEMENT();
            for (REGLE r : REGLES) {
                if (REGLE_DU_JOUR(r)) {
                    // A day of notice: the text says how far off the occurrence is.
                    if (G.JOURS_AVANT > 0) {
                        G.AGE.COMMENTAIRE = ENTETE_PREAVIS(G.JOURS_AVANT) + G.AGE.COMMENTAIRE.str();
                    }
                    SONNE_ET_AFFICHE();
                    if (CODE_IMPORTANT(r)) TRES_IMPORTANT();
                }
            }
        }
        // G.AGE ends the walk holding the last record read, as a walk record by record leaves it.
        if (morceau.count > 0) {
            EPHEMERI().take(static_cast<std::int32_t>(morceau.first + morceau.count - 1));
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
