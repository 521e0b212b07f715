#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/runtime.h"
#include "windows/attente.h"
#include "windows/cadre.h"
#include "windows/definitions.h"
#include "windows/procedures.h"

namespace rappelette {

namespace {

constexpr long long UNE_JOURNEE = HEURE_MAX;  // a day, in hundredths of a second

LONG SATURER(long long v) {
    if (v > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
    if (v < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(v);
}

// Today's serial and the clock reading, both of the same day even when midnight passes
// between the two readings of the clock.
void LIRE_JOUR_ET_HEURE(LONG& jour, LONG& heure) {
    jour = AUJOURDHUI();
    heure = HORLOGE();
    if (const LONG apres = AUJOURDHUI(); apres != jour) {
        jour = apres;
        heure = HORLOGE();
    }
}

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

// The start of the wait goes onto record 1 as the file holds it now, read again under the
// settings lock that the editor also takes: an interval it wrote since the scan read the record
// stays as it is. The wait itself keeps the interval the scan acted on. Nothing is reported: a
// lock that stays held (a writer that stopped) leaves the file as it was, and the store writes
// no record that is gone or changed since it was read.
void NOTER_DEBUT_ATTENTE(LONG debut_attente) {
    constexpr std::chrono::seconds PATIENCE{3};
    const LONG intervalle = G.RAP.RAPPELS;
    G.RAP.DEMARRAGE = debut_attente;
    if (!RAPPELS().lock(PATIENCE)) return;
    RAPPELS().get(1);
    if (rt::runtime().store->error_code() == 0) {
        G.RAP.DEMARRAGE = debut_attente;
        RAPPELS().put();
    }
    G.RAP.RAPPELS = intervalle;
    G.RAP.DEMARRAGE = debut_attente;
    RAPPELS().unlock();
}

}  // namespace

LONG INTERVALLE_AJUSTE(LONG rappels) { return SATURER(static_cast<long long>(rappels) + 100); }

LONG TEMPS_ECOULE(LONG jour_debut, LONG debut, LONG jour, LONG heure) {
    // The clock gives 0 at exactly midnight and 1 a hundredth later: both are the first
    // hundredth of the day.
    const long long de = debut == 0 ? 1 : debut;
    const long long a = heure == 0 ? 1 : heure;
    return SATURER((static_cast<long long>(jour) - jour_debut) * UNE_JOURNEE + (a - de));
}

LONG TEMPS_RESTANT_DE(LONG intervalle, LONG ecoule) {
    return SATURER(static_cast<long long>(intervalle) - ecoule);
}

void ATTENTE_EVENEMENT() {
    using rt::ui::Variable;
    auto& ui = *rt::runtime().ui;
    BYTE INTERVALLE_HEURES = 0;
    BYTE INTERVALLE_MINUTES = 0;
    BYTE INTERVALLE_SECONDES = 0;
    LONG JOUR_DEBUT_ATTENTE = 0;  // the day of RAP.DEMARRAGE; the file keeps only the time

    ETAT_FENETRE f;
    CREER_FENETRE(f, DEFINITION_ATTENTE_EVENEMENT(),
                  {Variable::byte(&INTERVALLE_HEURES), Variable::byte(&INTERVALLE_MINUTES),
                   Variable::byte(&INTERVALLE_SECONDES), Variable::long_(&G.RAP.DEMARRAGE),
                   Variable::byte(&G.RESTE_HEURES), Variable::byte(&G.RESTE_MINUTES),
                   Variable::byte(&G.RESTE_SECONDES), Variable::long_(&G.HEURE_ACTUELLE)},
                  UTILISE_RAPPELS);
    LONG debut_attente = 0;
    LIRE_JOUR_ET_HEURE(JOUR_DEBUT_ATTENTE, debut_attente);
    NOTER_DEBUT_ATTENTE(debut_attente);
    G.RAP.RAPPELS = INTERVALLE_AJUSTE(G.RAP.RAPPELS);  // in memory only
    DECOUPER(G.RAP.RAPPELS, INTERVALLE_HEURES, INTERVALLE_MINUTES, INTERVALLE_SECONDES);
    EFFACER_CLIC_DROIT();

    PRENDRE_FICHIERS(f);
    OUVRIR_FENETRE(f);

    while (ui.next_event(f.FENETRE)) {
        BRANCHES_STANDARD(f);

        // Another copy started on this folder takes over: this one ends and starts nothing.
        if (ui.event() == rt::ui::kTimer && rt::runtime().single_copy &&
            rt::runtime().single_copy->asked_to_make_way()) {
            ui.post(f.FENETRE, rt::ui::kCloseWindow);
            continue;
        }

        if (ui.event() == rt::ui::kTimer) {
            LONG jour = 0;
            LIRE_JOUR_ET_HEURE(jour, G.HEURE_ACTUELLE);
            const LONG ecoule =
                TEMPS_ECOULE(JOUR_DEBUT_ATTENTE, G.RAP.DEMARRAGE, jour, G.HEURE_ACTUELLE);
            // "T4" shows 0, a negative time and one beyond a day as blank fields.
            G.TEMPS_RESTANT = TEMPS_RESTANT_DE(G.RAP.RAPPELS, ecoule);
            DECOUPER(G.TEMPS_RESTANT, G.RESTE_HEURES, G.RESTE_MINUTES, G.RESTE_SECONDES);
            ui.redisplay(f.FENETRE);
            if (static_cast<long long>(ecoule) + 200 >= G.RAP.RAPPELS) {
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
