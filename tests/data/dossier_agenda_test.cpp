// The one rule of the agenda's folder, as a table: each source present or absent, with real
// folders in a temporary one.

#include "data/dossier_agenda.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace rappelette {
namespace {

// What each source of a case is: absent (no path), a path to nothing, a folder, or a folder with
// an agenda.
enum class Etat { Absent, Manquant, Dossier, Agenda };

// One row: the state of each of the four sources, the menu flag, and the source that must win.
struct Cas {
    const char* nom;
    Etat donne, courant, choisi, donnees;
    bool depuis_menu;
    SourceDossier attendu;
};

// Rows follow the order of precedence, with the sources ahead of the expected one made unusable.
// In choisi_manquant_donne_les_donnees, nothing is given, the current folder holds no agenda and
// the chosen one doesn't exist, so the data folder wins even without an agenda. The two rows after
// donnees_sans_choix differ only in depuis_menu: a missing data folder is to be created from the
// menu, otherwise the current folder is kept.
const Cas kCas[] = {
    {"donne_avant_tout", Etat::Dossier, Etat::Agenda, Etat::Agenda, Etat::Agenda, false,
     SourceDossier::Donne},
    {"donne_meme_manquant", Etat::Manquant, Etat::Agenda, Etat::Dossier, Etat::Dossier, true,
     SourceDossier::Donne},
    {"courant_avec_agenda", Etat::Absent, Etat::Agenda, Etat::Agenda, Etat::Agenda, true,
     SourceDossier::Courant},
    {"choisi_apres_courant_vide", Etat::Absent, Etat::Dossier, Etat::Dossier, Etat::Agenda, false,
     SourceDossier::Choisi},
    {"choisi_manquant_donne_les_donnees", Etat::Absent, Etat::Dossier, Etat::Manquant,
     Etat::Dossier, false, SourceDossier::Donnees},
    {"donnees_sans_choix", Etat::Absent, Etat::Dossier, Etat::Absent, Etat::Agenda, false,
     SourceDossier::Donnees},
    {"donnees_a_creer_depuis_le_menu", Etat::Absent, Etat::Dossier, Etat::Absent, Etat::Manquant,
     true, SourceDossier::DonneesACreer},
    {"courant_comme_toujours_sinon", Etat::Absent, Etat::Dossier, Etat::Absent, Etat::Manquant,
     false, SourceDossier::CourantParDefaut},
    {"courant_quand_rien_n_est_connu", Etat::Absent, Etat::Dossier, Etat::Manquant, Etat::Absent,
     true, SourceDossier::CourantParDefaut},
};

class Regle : public ::testing::TestWithParam<Cas> {};

TEST_P(Regle, DonneLeDossierDeLaSourceAttendue) {
    const Cas& c = GetParam();
    testsupport::TempDir racine;
    // Turns a state into a path and makes the disk match it. Absent gives an empty path, while
    // Manquant gives a path that is never created, so the rule meets both kinds of missing source.
    auto prepare = [&](Etat e, const char* nom) -> std::filesystem::path {
        const auto p = racine / nom;
        if (e == Etat::Absent) return {};
        if (e == Etat::Dossier || e == Etat::Agenda) std::filesystem::create_directories(p);
        // One byte is enough, since the file's presence is what marks an agenda.
        if (e == Etat::Agenda) std::ofstream(p / "EPHEMERI.rpl") << "x";
        return p;
    };
    SourcesDossier s;
    s.donne = prepare(c.donne, "donne");
    s.courant = prepare(c.courant, "courant");
    s.choisi = prepare(c.choisi, "choisi");
    s.donnees = prepare(c.donnees, "donnees");
    s.depuis_menu = c.depuis_menu;
    const DossierAgenda d = CHOISIR_DOSSIER_AGENDA(s);
    EXPECT_EQ(d.source, c.attendu);
    // Six sources share four paths: DonneesACreer expects the same folder as Donnees, and both
    // Courant and CourantParDefaut fall through to s.courant.
    const std::filesystem::path attendu = c.attendu == SourceDossier::Donne           ? s.donne
                                          : c.attendu == SourceDossier::Choisi        ? s.choisi
                                          : c.attendu == SourceDossier::Donnees       ? s.donnees
                                          : c.attendu == SourceDossier::DonneesACreer ? s.donnees
                                                                                      : s.courant;
    EXPECT_EQ(d.dossier, attendu);
}

// The row's nom becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, Regle, ::testing::ValuesIn(kCas),
                         [](const auto& cas) { return std::string(cas.param.nom); });

TEST(ContientUnAgenda, CEstLeFichierEphemeriQuiCompte) {
    testsupport::TempDir d;
    EXPECT_FALSE(CONTIENT_UN_AGENDA(d.path()));
    std::ofstream(d / "RAPPELS.rpl") << "x";
    EXPECT_FALSE(CONTIENT_UN_AGENDA(d.path()));
    std::ofstream(d / "EPHEMERI.rpl") << "x";
    EXPECT_TRUE(CONTIENT_UN_AGENDA(d.path()));
    // An absent source carries an empty path, which must answer false.
    EXPECT_FALSE(CONTIENT_UN_AGENDA({}));
}

}  // namespace
}  // namespace rappelette
