// The damaged corpus (tests/fixtures/damaged): each file gives the store's code its list says,
// and OUVRE_FICHIER answers it as a user would expect: no crash, no hang, a clear warning, and
// a damaged key repaired on request.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/ouvre_fichier_fixture.h"

namespace {

using datatest::W;
namespace store = rt::store;

struct Cas {
    std::string dossier;
    std::string fichier;
    int code;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.dossier; }

// A line counts only if its folder, file name and code all parse, and one that falls short is
// dropped silently. A cases.txt that can't be opened gives an empty list, not an error.
std::vector<Cas> corpus() {
    std::vector<Cas> c;
    std::ifstream in(std::string(RAPPELETTE_FIXTURES) + "/damaged/cases.txt");
    for (std::string ligne; std::getline(in, ligne);) {
        if (ligne.empty() || ligne[0] == '#') continue;
        std::istringstream l(ligne);
        Cas k;
        if (l >> k.dossier >> k.fichier >> k.code) c.push_back(k);
    }
    return c;
}

class Corpus : public datatest::OnRealFiles, public testing::WithParamInterface<Cas> {
  protected:
    // The program's own file object, which the fixture binds to the store in the temporary folder.
    // A listed name other than RAPPELS means EPHEMERI.
    store::File& fichier() {
        return GetParam().fichier == "RAPPELS" ? rappelette::RAPPELS() : rappelette::EPHEMERI();
    }
};

TEST_P(Corpus, StoreGivesTheListedCode) {
    copy_damaged(GetParam().dossier);
    // Opened directly, not through ouvre(), so that the store's own code is still there to
    // compare.
    fichier().open(0x22);
    EXPECT_EQ(store().error_code(), GetParam().code);
    EXPECT_FALSE(fichier().is_open());
}

TEST_P(Corpus, OuvreFichierWarnsAndEnds) {
    copy_damaged(GetParam().dossier);
    ui().answers.push_back(rt::ui::kNo);  // a damaged key is not rebuilt
    const std::string halt = ouvre(fichier());
    // Must stop the test on failure, because boxes[0] is read below.
    ASSERT_EQ(ui().boxes.size(), 1u);
    const std::string& nom = GetParam().fichier;
    if (GetParam().code == store::kKeyMustBeRebuilt) {
        EXPECT_EQ(ui().boxes[0].caption, W("Clé invalide"));
        EXPECT_EQ(halt, W("Clé invalide!"));
    } else {
        EXPECT_EQ(ui().boxes[0].caption, "Fichier invalide");
        EXPECT_EQ(ui().boxes[0].text, W("Erreur: (Invalid Record Declaration (47)) accès fichier " +
                                        nom + ". Cliquez OK pour terminer l'application."));
        EXPECT_EQ(halt, "Fichier invalide!");
    }
}

std::vector<Cas> cles_endommagees() {
    std::vector<Cas> c;
    for (const Cas& k : corpus()) {
        if (k.code == store::kKeyMustBeRebuilt) c.push_back(k);
    }
    return c;
}

// Adds nothing to Corpus. GoogleTest instantiates by suite name, so the repair test needs its own
// suite to run on the key cases alone.
class CorpusCle : public Corpus {};

TEST_P(CorpusCle, DamagedKeyRepairedOnOui) {
    copy_damaged(GetParam().dossier);
    ui().answers.push_back(rt::ui::kYes);
    EXPECT_EQ(ouvre(fichier()), "");
    EXPECT_EQ(ui().boxes.size(), 1u);
    ASSERT_TRUE(fichier().is_open());
    // The corpus generator writes three agenda records, so a rebuilt key must still reach all
    // three.
    EXPECT_EQ(fichier().records(), 3);
}

// An empty list would leave the suites above without a single case, and nothing in them could
// fail.
TEST(CorpusList, IsRead) {
    EXPECT_FALSE(corpus().empty());
    EXPECT_FALSE(cles_endommagees().empty());
}

std::string nom_du_cas(const testing::TestParamInfo<Cas>& i) {
    std::string n = i.param.dossier;
    // GoogleTest accepts only letters, digits and underscores in these names: ephemeri-no-key
    // becomes ephemeri_no_key.
    for (char& c : n) {
        if (c == '-') c = '_';
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Damaged, Corpus, testing::ValuesIn(corpus()), nom_du_cas);
INSTANTIATE_TEST_SUITE_P(DamagedKey, CorpusCle, testing::ValuesIn(cles_endommagees()), nom_du_cas);

}  // namespace
