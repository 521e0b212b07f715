#pragma once
// The frame every window procedure follows: create the window from its definition, take its
// uses of the data files through the use counters, open it, run its event loop with the standard
// branches, and end by giving the uses back and closing the window.

#include <vector>

#include "runtime/ui/window_def.h"
#include "runtime/ui/window_layer.h"

namespace rappelette {

// The files a procedure takes a use of; RAPPELS is always taken before EPHEMERI.
enum FICHIERS_UTILISES : unsigned { UTILISE_RAPPELS = 1u, UTILISE_EPHEMERI = 2u };

// The state of one call of a window procedure.
class ETAT_FENETRE {
public:
    ETAT_FENETRE() = default;
    ETAT_FENETRE(const ETAT_FENETRE&) = delete;
    ETAT_FENETRE& operator=(const ETAT_FENETRE&) = delete;
    // The window object never outlives its procedure, however the procedure is left.
    ~ETAT_FENETRE();

    rt::ui::WindowId FENETRE = 0;
    unsigned FICHIERS = 0;
    bool FICHIERS_PRIS = false;
    bool FENETRE_OUVERTE = false;
    bool PREMIER_AFFICHAGE = false;
    bool CREEE = false;
};

// Before anything else: the window object from its definition, the display variables bound in
// order.
void CREER_FENETRE(ETAT_FENETRE& f, const rt::ui::WindowDef& definition,
                   std::vector<rt::ui::Variable> variables, unsigned fichiers);
// Then: a right click recorded before the procedure does not carry into it.
void EFFACER_CLIC_DROIT();
// Before the window opens: one use of each file, opening it only when nobody holds one.
void PRENDRE_FICHIERS(ETAT_FENETRE& f);
// Opens the window on the screen; the event loop then starts with OpenWindow.
void OUVRIR_FENETRE(ETAT_FENETRE& f);
// The standard branches (OpenWindow, GainFocus, Rejected); true when the event was one of them.
bool BRANCHES_STANDARD(ETAT_FENETRE& f);
// On the way out: uses given back (closing a file whose counter reaches 0), the window closed and
// released.
void ETAPE_FIN(ETAT_FENETRE& f);
// Releases the window object (closing the window if it is still open).
void LIBERER_FENETRE(ETAT_FENETRE& f);

}  // namespace rappelette
