// OUVRE_FICHIER branch by branch, on real store files in a temporary folder.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/ouvre_fichier_fixture.h"

namespace {

using datatest::W;
using rappelette::EPHEMERI;
using rappelette::G;
using rappelette::RAPPELS;
namespace store = rt::store;

// Runs OUVRE_FICHIER on real files and judges it from three sides: the string ouvre gives back
// (empty when the call returned, otherwise the halt message), the message boxes recorded by ui(),
// and what the store and the disk show afterwards. The tests first put the file in the state they
// need, such as missing, of another layout, already open or with a damaged key. A button to press
// is queued before the call, because the box is answered while the call runs. The last test calls
// AVERTISSEMENT directly instead.
class OuvreFichier : public datatest::OnRealFiles {
protected:
    bool exists_on_disk(store::File& f) { return std::filesystem::exists(f.path()); }
};

TEST_F(OuvreFichier, MissingSettingsFileIsCreatedEmptyWithoutAWord) {
    EXPECT_EQ(ouvre(RAPPELS()), "");
    EXPECT_TRUE(ui().boxes.empty());
    EXPECT_TRUE(RAPPELS().is_open());
    EXPECT_TRUE(exists_on_disk(RAPPELS()));
    // set() goes back to the start, so eof() straight after it means the new file holds no record
    // at all.
    RAPPELS().set();
    EXPECT_TRUE(RAPPELS().eof());
    // Opened with 42h: others may still read and write it.
    store::File autre(store(), rappelette::LAYOUT_RAPPELS(),
                      std::as_writable_bytes(std::span(&G.RAP, 1)));
    autre.open(0x42);
    EXPECT_EQ(store().error_code(), 0);
}

TEST_F(OuvreFichier, CreationAskedForExplicitlyAsTheWindowsDo) {
    EXPECT_EQ(ouvre(EPHEMERI(), 1, 0x42), "");
    EXPECT_TRUE(ui().boxes.empty());
    EXPECT_TRUE(EPHEMERI().is_open());
}

class CreationRefusee : public OuvreFichier, public testing::WithParamInterface<int> {};

TEST_P(CreationRefusee, Warning4QuotesFileNotFoundAndNothingIsCreated) {
    EXPECT_EQ(ouvre(RAPPELS(), static_cast<rappelette::BYTE>(GetParam())),
              W("Erreur création fichier !"));
    ASSERT_EQ(ui().boxes.size(), 1u);
    EXPECT_EQ(ui().boxes[0].caption, W("Erreur création fichier"));
    EXPECT_EQ(ui().boxes[0].text, W("Erreur: (File Not Found (2)) à la création RAPPELS.  "
                                    "Cliquez OK pour terminer l'application."));
    EXPECT_FALSE(exists_on_disk(RAPPELS()));
    EXPECT_FALSE(RAPPELS().is_open());
}

// 0 and 2 sit on either side of the one value that allows creation; 255 is the largest that
// survives the cast to BYTE.
INSTANTIATE_TEST_SUITE_P(AnyValueButOne, CreationRefusee, testing::Values(0, 2, 255));

TEST_F(OuvreFichier, OtherRecordLayoutGivesWarning1ThenHalt) {
    store::Layout autre = rappelette::LAYOUT_RAPPELS();
    autre.record_length = 12;
    // The extra field starts at byte 8 and takes 4, hence the record length of 12 and the 12 bytes
    // of tampon: the three must change together.
    autre.fields.push_back({"EN_PLUS", store::FieldType::Long, 8, 4});
    std::array<std::byte, 12> tampon{};
    store::File ancien(store(), autre, tampon);
    ancien.create();
    ASSERT_EQ(store().error_code(), 0);

    EXPECT_EQ(ouvre(RAPPELS()), "Fichier invalide!");
    ASSERT_EQ(ui().boxes.size(), 1u);
    EXPECT_EQ(ui().boxes[0].caption, "Fichier invalide");
    EXPECT_EQ(ui().boxes[0].text, W("Erreur: (Invalid Record Declaration (47)) accès fichier "
                                    "RAPPELS. Cliquez OK pour terminer l'application."));
    EXPECT_FALSE(RAPPELS().is_open());
}

TEST_F(OuvreFichier, AlreadyOpenReturnsAndKeepsTheFirstMode) {
    // This first call is there to create the file, since the direct open below needs one to exist.
    ASSERT_EQ(ouvre(RAPPELS()), "");
    RAPPELS().close();
    RAPPELS().open(0x22);  // read and write, others only read
    ASSERT_EQ(store().error_code(), 0);

    EXPECT_EQ(ouvre(RAPPELS()), "");
    EXPECT_TRUE(ui().boxes.empty());
    EXPECT_EQ(store().error_code(), store::kFileAlreadyOpen);

    // Still 22h: a second writer is refused, which 42h would have let in.
    store::File autre(store(), rappelette::LAYOUT_RAPPELS(),
                      std::as_writable_bytes(std::span(&G.RAP, 1)));
    autre.open(0x42);
    EXPECT_EQ(store().error_code(), store::kAccessDenied);
}

// Lists the dates in the order asked for. The date is read from the shared record G.AGE, not from
// f, so this suits only a file whose next() fills that record.
std::vector<rappelette::LONG> dates(store::File& f, store::Order ordre) {
    std::vector<rappelette::LONG> d;
    f.set(ordre);
    while (!f.eof()) {
        f.next();
        d.push_back(G.AGE.DATEEVENEMENT);
    }
    return d;
}

TEST_F(OuvreFichier, DamagedKeyRebuiltOnOuiThenOpenedSilently) {
    copy_damaged("ephemeri-damaged-key");
    ui().answers.push_back(rt::ui::kYes);

    EXPECT_EQ(ouvre(EPHEMERI()), "");
    ASSERT_EQ(ui().boxes.size(), 1u);
    const auto& b = ui().boxes[0];
    EXPECT_EQ(b.caption, W("Clé invalide"));
    EXPECT_EQ(b.text, W("EPHEMERI : clé invalide.  Voulez-vous reconstruire les clés?"));
    EXPECT_EQ(b.icon, rt::ui::Icon::Question);
    EXPECT_EQ(b.buttons, 6);
    EXPECT_EQ(b.default_button, 2);

    ASSERT_TRUE(EPHEMERI().is_open());
    // Stored order and key order differ here, so reading by key cannot pass by merely following
    // the records.
    EXPECT_EQ(dates(EPHEMERI(), store::Order::Record),
              (std::vector<rappelette::LONG>{81000, 80000, 82000}));
    EXPECT_EQ(dates(EPHEMERI(), store::Order::Key),
              (std::vector<rappelette::LONG>{80000, 81000, 82000}));
    // Repaired on disk, not only in memory.
    EPHEMERI().close();
    // Opened directly rather than through ouvre, so a key still damaged would show as an error
    // code.
    EPHEMERI().open(0x22);
    EXPECT_EQ(store().error_code(), 0);
}

TEST_F(OuvreFichier, DamagedKeyLeftAloneOnNonAndTheProgramEnds) {
    copy_damaged("ephemeri-damaged-key");
    // Must come after the damaged copy is in place and before the call, to prove that a refusal
    // leaves every byte as it was.
    const auto avant = testsupport::read_whole_file(EPHEMERI().path());
    ui().answers.push_back(rt::ui::kNo);

    EXPECT_EQ(ouvre(EPHEMERI()), W("Clé invalide!"));
    EXPECT_EQ(ui().boxes.size(), 1u);
    EXPECT_FALSE(EPHEMERI().is_open());
    EXPECT_EQ(testsupport::read_whole_file(EPHEMERI().path()), avant);
}

TEST_F(OuvreFichier, AvertissementQuotesTheInstalledStoresError) {
    store().set_error(store::kAccessDenied);
    try {
        rappelette::AVERTISSEMENT(1, "RAPPELS", "");
        // Reached only if the warning returns; the exit hook's Halted is the expected way out, and
        // the box is recorded before it is thrown.
        ADD_FAILURE() << "warning 1 returned";
    } catch (const datatest::Halted&) {
    }
    ASSERT_EQ(ui().boxes.size(), 1u);
    EXPECT_EQ(ui().boxes[0].text, W("Erreur: (Access Denied (5)) accès fichier RAPPELS. "
                                    "Cliquez OK pour terminer l'application."));
}

}  // namespace
