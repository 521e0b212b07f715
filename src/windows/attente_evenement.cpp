#include <filesystem>
#include <string>
#include <system_error>

#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/runtime.h"
#include "startup/dates.h"
#include "windows/attente.h"
#include "windows/cadre.h"
#include "windows/definitions.h"
#include "windows/procedures.h"

namespace rappelette {

namespace {

constexpr LONG UNE_JOURNEE = HEURE_MAX;           // a day, in hundredths of a second
constexpr LONG INTERVALLE_MAX = HEURE_MAX - 100;  // 23:59:59 once adjusted

// Hours, minutes and seconds of a time value as "T4" shows them.
void DECOUPER(LONG valeur, BYTE& heures, BYTE& minutes, BYTE& secondes) {
    const std::string t = FORMATER(valeur, "T4");
    auto partie = [&](std::size_t debut) {
        return static_cast<BYTE>(VALEUR_TEXTE(t.size() >= debut + 2 ? t.substr(debut, 2) : ""));
    };
    heures = partie(0);
    minutes = partie(3);
    secondes = partie(6);
}

// A fresh copy of this very program, in the folder of the files; the runtime starts it once
// this copy has let go of them.
void RELANCER() {
    std::error_code ec;
    auto dossier = std::filesystem::current_path(ec);
    rt::runtime().starter->start(rt::system::own_executable(), dossier);
}

}  // namespace

LONG INTERVALLE_AJUSTE(LONG rappels) {
    return rappels > INTERVALLE_MAX ? UNE_JOURNEE : rappels + 100;
}

LONG TEMPS_ECOULE(LONG demarrage, LONG heure) {
    return heure >= demarrage ? heure - demarrage : heure + UNE_JOURNEE - demarrage;
}

void ATTENTE_EVENEMENT() {
    using rt::ui::Variable;
    auto& ui = *rt::runtime().ui;
    BYTE INTERVALLE_HEURES = 0;
    BYTE INTERVALLE_MINUTES = 0;
    BYTE INTERVALLE_SECONDES = 0;

    ETAT_FENETRE f;
    CREER_FENETRE(f, DEFINITION_ATTENTE_EVENEMENT(),
                  {Variable::byte(&INTERVALLE_HEURES), Variable::byte(&INTERVALLE_MINUTES),
                   Variable::byte(&INTERVALLE_SECONDES), Variable::long_(&G.RAP.DEMARRAGE),
                   Variable::byte(&G.RESTE_HEURES), Variable::byte(&G.RESTE_MINUTES),
                   Variable::byte(&G.RESTE_SECONDES), Variable::long_(&G.HEURE_ACTUELLE)},
                  UTILISE_RAPPELS);
    G.RAP.DEMARRAGE = HORLOGE();
    RAPPELS().put();
    G.RAP.RAPPELS = INTERVALLE_AJUSTE(G.RAP.RAPPELS);  // in memory only
    DECOUPER(G.RAP.RAPPELS, INTERVALLE_HEURES, INTERVALLE_MINUTES, INTERVALLE_SECONDES);
    EFFACER_CLIC_DROIT();

    PRENDRE_FICHIERS(f);
    OUVRIR_FENETRE(f);

    while (ui.next_event(f.FENETRE)) {
        BRANCHES_STANDARD(f);

        if (ui.event() == rt::ui::kTimer) {
            G.HEURE_ACTUELLE = HORLOGE();
            const LONG ecoule = TEMPS_ECOULE(G.RAP.DEMARRAGE, G.HEURE_ACTUELLE);
            G.TEMPS_RESTANT = G.RAP.RAPPELS - ecoule;
            DECOUPER(G.TEMPS_RESTANT, G.RESTE_HEURES, G.RESTE_MINUTES, G.RESTE_SECONDES);
            ui.redisplay(f.FENETRE);
            if (ecoule + 200 >= G.RAP.RAPPELS) {
                ui.post(f.FENETRE, rt::ui::kCloseDown);
                RELANCER();
            }
        }

        if (ui.control() == 12 && ui.event() == rt::ui::kAccepted) {
            const int reponse =
                ui.message_box("Etes-vous s\xFBr(e) de vouloir quitter Rappelette ?",
                               "Sortie d\xE9"
                               "finitive du programme",
                               rt::ui::Icon::Question, rt::ui::kYes + rt::ui::kNo, rt::ui::kNo,
                               rt::ui::kModalSystem);
            if (reponse == rt::ui::kNo) {
                ui.select(f.FENETRE, 12);
            } else if (reponse == rt::ui::kYes) {
                ui.post(f.FENETRE, rt::ui::kCloseWindow);
            }
        }

        if (ui.control() == 13) {
            if (ui.event() == rt::ui::kAccepted) {
                EPHEMERI().close();
                RAPPELS().close();
                ui.post(f.FENETRE, rt::ui::kCloseWindow);
                RELANCER();
            }
            EPHEMERI().open(MODE_EXCLUSIF_ECRITURE);
            RAPPELS().open(MODE_EXCLUSIF_ECRITURE);
        }
    }
    ETAPE_FIN(f);
}

}  // namespace rappelette
