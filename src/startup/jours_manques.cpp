#include "startup/jours_manques.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "calendar/dates.h"
#include "calendar/dates_calendrier.h"
#include "calendar/preavis.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/runtime.h"
#include "startup/debut.h"
#include "windows/procedures.h"

namespace rappelette {

namespace {

// The latest day of the range on which each kind of occurrence falls, worked out once for the
// whole range so that a big agenda costs one look per record (0 = on no day of the range).
class DERNIERS_JOURS {
public:
    explicit DERNIERS_JOURS(const JOURS_A_RATTRAPER& j) : premier_(j.premier), dernier_(j.dernier) {
        for (LONG jour = j.premier; jour <= j.dernier; ++jour) {
            const DATE_DECOMPOSEE d = DECOMPOSER_SERIE(jour);
            semaine_[static_cast<std::size_t>(NUMERO_JOUR(jour))] = jour;
            mois_[static_cast<std::size_t>(d.JOUR)] = jour;
            annee_[static_cast<std::size_t>(d.MOIS)][static_cast<std::size_t>(d.JOUR)] = jour;
        }
    }

    // The latest day of the range an occurrence of the event falls on, or 0.
    LONG DERNIER(REGLE r, LONG date) const {
        switch (r) {
            case REGLE::UNIQUE:
                return date >= premier_ && date <= dernier_ ? date : 0;
            case REGLE::HEBDO:
                return semaine_[static_cast<std::size_t>(NUMERO_JOUR(date))];
            case REGLE::MENSUEL: {
                const DATE_DECOMPOSEE d = DECOMPOSER_SERIE(date);
                return d.JOUR == 0 ? 0 : mois_[static_cast<std::size_t>(d.JOUR)];
            }
            case REGLE::ANNUEL: {
                const DATE_DECOMPOSEE d = DECOMPOSER_SERIE(date);
                if (d.JOUR == 0) return 0;
                return annee_[static_cast<std::size_t>(d.MOIS)][static_cast<std::size_t>(d.JOUR)];
            }
        }
        return 0;
    }

private:
    LONG premier_, dernier_;
    std::array<LONG, 7> semaine_{};
    std::array<LONG, 32> mois_{};
    std::array<std::array<LONG, 32>, 13> annee_{};
};

struct MANQUE {
    LONG jour;
    std::int32_t enregistrement;
};

}  // namespace

JOURS_A_RATTRAPER NOTER_JOUR_DE_PASSAGE() {
    constexpr std::chrono::seconds PATIENCE{3};
    const RAP_Enregistrement lu = G.RAP;
    JOURS_A_RATTRAPER jours;
    // Most settings have no second record: one read tells it, and nothing is locked or written.
    RAPPELS().get(2);
    if (rt::runtime().store->error_code() == 0 && G.RAP.RAPPELS > 0 && RAPPELS().lock(PATIENCE)) {
        // Read again under the lock: another copy may have stamped the day meanwhile.
        RAPPELS().get(2);
        if (rt::runtime().store->error_code() == 0) {
            jours = CALCULER_RATTRAPAGE(G.RAP.RAPPELS, G.RAP.DEMARRAGE, AUJOURDHUI());
            if (jours.noter) {
                G.RAP.DEMARRAGE = jours.tampon;
                RAPPELS().put();
                // A stamp that could not be written would let a later run look back again on
                // days announced now: better to look back on none.
                if (rt::runtime().store->error_code() != 0) jours = {};
            }
        }
        RAPPELS().unlock();
    }
    G.RAP = lu;
    return jours;
}

void ANNONCER_JOURS_MANQUES(const JOURS_A_RATTRAPER& jours, LECTURE_AGENDA& lecture) {
    if (jours.vide()) return;
    const DERNIERS_JOURS derniers(jours);
    const LONG aujourdhui = AUJOURDHUI();
    std::vector<MANQUE> manques;
    EPHEMERI().set(rt::store::Order::Record);
    while (lecture.ENCORE()) {
        const rt::store::File::Piece morceau = EPHEMERI().next_piece();
        if (!lecture.LECTURE_REUSSIE()) continue;
        for (std::uint32_t i = 0; i < morceau.count; ++i) {
            const std::string_view code = CODE_EN_PLACE(morceau, i);
            const CODE_LU lu = LIRE_CODE(code);
            if (!lu.connu) continue;
            const LONG date = DATE_EN_PLACE(morceau, i);
            const LONG jour = derniers.DERNIER(lu.regle, date);
            if (jour == 0 || TOMBE_LE(code, date, aujourdhui)) continue;
            manques.push_back({jour, static_cast<std::int32_t>(morceau.first + i)});
        }
    }
    std::stable_sort(manques.begin(), manques.end(),
                     [](const MANQUE& a, const MANQUE& b) { return a.jour < b.jour; });

    for (const MANQUE& m : manques) {
        EPHEMERI().get(m.enregistrement);
        if (rt::runtime().store->error_code() != 0) continue;
        const CODE_LU lu = LIRE_CODE(G.AGE.UNIQUE.view());
        if (!lu.connu) continue;  // changed since the walk: nothing to say of it
        PREPARER_DATES_EVENEMENT();
        TEXTES_DE_L_EVENEMENT();
        G.AGE.COMMENTAIRE = ENTETE_MANQUE(m.jour) + G.AGE.COMMENTAIRE.str();
        SONNE_ET_AFFICHE();
        if (lu.important) TRES_IMPORTANT();
    }
}

}  // namespace rappelette
