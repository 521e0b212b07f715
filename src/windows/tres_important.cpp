/*
 * Shows the comment of the current G.AGE record in a pop-up that asks to close at a mouse click or
 * at the first timer event. The timer and alert keys are set after CREER_FENETRE because they need
 * the window id. Closing is only posted, so the loop runs on until next_event returns false, and
 * ETAPE_FIN then cleans up.
 */
#include "data/globales.h"
#include "runtime/runtime.h"
#include "windows/cadre.h"
#include "windows/definitions.h"
#include "windows/procedures.h"

namespace rappelette {

void TRES_IMPORTANT() {
    using rt::ui::Variable;
    auto& ui = *rt::runtime().ui;
    ETAT_FENETRE f;
    CREER_FENETRE(f, DEFINITION_TRES_IMPORTANT(),
                  {Variable::text(G.AGE.COMMENTAIRE.bytes.data(), G.AGE.COMMENTAIRE.size())},
                  UTILISE_EPHEMERI);
    EFFACER_CLIC_DROIT();

    PRENDRE_FICHIERS(f);
    OUVRIR_FENETRE(f);
    ui.set_timer(f.FENETRE, 1000);
    ui.add_alert_key(f.FENETRE, rt::ui::kLeftClick);
    ui.add_alert_key(f.FENETRE, rt::ui::kLeftDoubleClick);
    ui.add_alert_key(f.FENETRE, rt::ui::kRightClick);

    while (ui.next_event(f.FENETRE)) {
        if (ui.event() == rt::ui::kAlertKey) {
            const int touche = ui.key_code();
            if (touche == rt::ui::kLeftClick || touche == rt::ui::kLeftDoubleClick ||
                touche == rt::ui::kRightClick) {
                ui.post(f.FENETRE, rt::ui::kCloseWindow);
            }
            // Other alert keys stop here too and never reach the standard branches.
            continue;
        }
        if (BRANCHES_STANDARD(f)) continue;
        if (ui.event() == rt::ui::kTimer) ui.post(f.FENETRE, rt::ui::kCloseWindow);
    }
    ETAPE_FIN(f);
}

}  // namespace rappelette
