/*
 * Takes a window procedure through its life: window object created, file uses counted in, window
 * opened, standard events answered, and all of it undone at the end. The flags in ETAT_FENETRE
 * record which steps have happened, so the closing code undoes just those. The use counters live
 * in G, so windows whose lives overlap share one open file. CREER_FENETRE must come first, since
 * it sets the window id and the file mask that the later steps read.
 */
#include "windows/cadre.h"

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "data/ouvre_fichier.h"
#include "runtime/runtime.h"

namespace rappelette {

namespace {

rt::ui::WindowLayer& UI() { return *rt::runtime().ui; }

struct UN_FICHIER {
    unsigned bit;
    rt::store::File& (*fichier)();
    LONG& compte;
};

// In the order uses are taken and given back.
std::vector<UN_FICHIER> FICHIERS_DE(unsigned fichiers) {
    std::vector<UN_FICHIER> out;
    if ((fichiers & UTILISE_RAPPELS) != 0)
        out.push_back({UTILISE_RAPPELS, &RAPPELS, G.COMPTE_RAPPELS});
    if ((fichiers & UTILISE_EPHEMERI) != 0) {
        out.push_back({UTILISE_EPHEMERI, &EPHEMERI, G.COMPTE_EPHEMERI});
    }
    return out;
}

}  // namespace

ETAT_FENETRE::~ETAT_FENETRE() { LIBERER_FENETRE(*this); }

void CREER_FENETRE(ETAT_FENETRE& f, const rt::ui::WindowDef& definition,
                   std::vector<rt::ui::Variable> variables, unsigned fichiers) {
    // Numbers show on screen exactly as the program formats them elsewhere.
    UI().set_picture_formatter(
        [](std::int32_t valeur, std::string_view image) { return FORMATER(valeur, image); });
    f.FENETRE = UI().create(definition, std::move(variables));
    f.FICHIERS = fichiers;
    f.FICHIERS_PRIS = false;
    f.FENETRE_OUVERTE = false;
    f.PREMIER_AFFICHAGE = false;
    f.CREEE = true;
}

void EFFACER_CLIC_DROIT() {
    if (UI().key_code() == rt::ui::kRightClick) UI().set_key_code(0);
}

void PRENDRE_FICHIERS(ETAT_FENETRE& f) {
    for (const UN_FICHIER& u : FICHIERS_DE(f.FICHIERS)) {
        // Opened only on the step from 0 to 1. With the counter at 1, a second window makes it 2
        // and its end brings it back to 1, so the file stays open for the first.
        if (u.compte == 0) OUVRE_FICHIER(u.fichier(), BYTE{1}, BYTE{MODE_PARTAGE});
        u.compte += 1;
    }
    f.FICHIERS_PRIS = true;
}

void OUVRIR_FENETRE(ETAT_FENETRE& f) {
    UI().open(f.FENETRE);
    f.FENETRE_OUVERTE = true;
}

bool BRANCHES_STANDARD(ETAT_FENETRE& f) {
    auto& ui = UI();
    switch (ui.event()) {
        case rt::ui::kOpenWindow:
            // When GainFocus has come first, the flag spares a second drawing.
            if (!f.PREMIER_AFFICHAGE) {
                ui.redisplay(f.FENETRE);
                f.PREMIER_AFFICHAGE = true;
            }
            ui.select(f.FENETRE, 1);
            return true;
        case rt::ui::kGainFocus:
            ui.redisplay(f.FENETRE);
            f.PREMIER_AFFICHAGE = true;
            return true;
        case rt::ui::kRejected:
            ui.beep();
            ui.redisplay(f.FENETRE, ui.control());
            ui.select(f.FENETRE, ui.control());
            return true;
        default:
            return false;
    }
}

void ETAPE_FIN(ETAT_FENETRE& f) {
    if (f.FICHIERS_PRIS) {
        for (const UN_FICHIER& u : FICHIERS_DE(f.FICHIERS)) {
            u.compte -= 1;
            if (u.compte == 0) u.fichier().close();
        }
        // Cleared so that a second call cannot take the counters down twice.
        f.FICHIERS_PRIS = false;
    }
    if (f.FENETRE_OUVERTE) {
        UI().close(f.FENETRE);
        f.FENETRE_OUVERTE = false;
    }
    LIBERER_FENETRE(f);
}

void LIBERER_FENETRE(ETAT_FENETRE& f) {
    if (!f.CREEE) return;
    // Cleared before the release, so the destructor that runs after ETAPE_FIN returns at the test
    // above.
    f.CREEE = false;
    f.FENETRE_OUVERTE = false;
    UI().release(f.FENETRE);
}

}  // namespace rappelette
