#include "calendar/dates.h"
#include "data/globales.h"
#include "runtime/runtime.h"
#include "runtime/text/cp1252.h"
#include "windows/cadre.h"
#include "windows/definitions.h"
#include "windows/procedures.h"

namespace rappelette {

void AFFICHE_EVENEMENT() {
    using rt::ui::Variable;
    auto& ui = *rt::runtime().ui;
    ETAT_FENETRE f;
    CREER_FENETRE(f, DEFINITION_AFFICHE_EVENEMENT(),
                  {Variable::text(G.AGE.COMMENTAIRE.bytes.data(), G.AGE.COMMENTAIRE.size()),
                   Variable::text(G.TEXTE_QUAND.bytes.data(), G.TEXTE_QUAND.size()),
                   Variable::text(G.TYPE_EVENEMENT.bytes.data(), G.TYPE_EVENEMENT.size())},
                  UTILISE_RAPPELS | UTILISE_EPHEMERI);
    EFFACER_CLIC_DROIT();

    PRENDRE_FICHIERS(f);
    G.DATE_A_ECRIRE = AUJOURDHUI();
    DATE_EN_LETTRES();
    // Only the first letter; the pop-up that may follow shows the comment as left here.
    G.AGE.COMMENTAIRE[0] = rt::text::to_upper(G.AGE.COMMENTAIRE[0]);
    OUVRIR_FENETRE(f);
    ui.set_caption(f.FENETRE, std::string("\xC9v\xE8nement(s) du ") + G.DATE_LONGUE.str());
    ui.select(f.FENETRE, 1);

    while (ui.next_event(f.FENETRE)) {
        // However the window is closed, the procedure keeps its uses of both files: the scan
        // goes on reading the agenda, which a use given back here would close under it.
        if (ui.event() == rt::ui::kCloseWindow) {
            LIBERER_FENETRE(f);
            return;
        }
        BRANCHES_STANDARD(f);
        if (ui.control() == 1 && ui.event() == rt::ui::kAccepted) {
            ui.post(f.FENETRE, rt::ui::kCloseWindow);
        }
    }
    ETAPE_FIN(f);
}

}  // namespace rappelette
