// OUVRE_FICHIER when the disk fails under it: the store's file layer is made to fail one call,
// at the step each branch is about.

#include <gtest/gtest.h>

#include <string>

#include "data/ouvre_fichier_fixture.h"
#include "support/fault_file_system.h"
#include "runtime/text/fixed_string.h"

namespace {

using datatest::W;
using rappelette::EPHEMERI;
using rappelette::RAPPELS;
namespace store = rt::store;
using Call = store::FaultFileSystem::Call;

std::string cite(const store::SysError& e) {
    return std::string(rt::text::trim_right(e.text)) + " (" + std::to_string(e.code) + ")";
}

class OuvreFichierPannes : public datatest::OnRealFiles {
  protected:
    void SetUp() override {
        OnRealFiles::SetUp();
        fs_ = std::make_shared<store::FaultFileSystem>();
        install(fs_);
    }
    std::shared_ptr<store::FaultFileSystem> fs_;
};

TEST_F(OuvreFichierPannes, LowLevelFailureQuotesTheSystemsTextAndCode) {
    ASSERT_EQ(ouvre(RAPPELS()), "");
    RAPPELS().close();
    const store::SysError panne{store::SysError::Kind::Other, 1117, "I/O device error"};
    fs_->fail(Call::Open, 1, store::FaultFileSystem::Mode::Once, panne);

    EXPECT_EQ(ouvre(RAPPELS()), "Erreur disque");
    ASSERT_EQ(ui().boxes.size(), 1u);
    EXPECT_EQ(ui().boxes[0].caption, W("Erreur accès fichier"));
    EXPECT_EQ(ui().boxes[0].text,
              "Ouverture fichier (RAPPELS) impossible.  Erreur: I/O device error (1117).");
}

TEST_F(OuvreFichierPannes, DiskFullWhileCreatingGivesWarning4) {
    const store::SysError plein = store::disk_full_error();
    fs_->fail(Call::Write, 1, store::FaultFileSystem::Mode::Once, plein);

    EXPECT_EQ(ouvre(RAPPELS()), W("Erreur création fichier !"));
    ASSERT_EQ(ui().boxes.size(), 1u);
    EXPECT_EQ(ui().boxes[0].caption, W("Erreur création fichier"));
    EXPECT_EQ(ui().boxes[0].text,
              "Erreur: (" + cite(plein) +
                  W(") à la création RAPPELS.  Cliquez OK pour terminer l'application."));

    // Nothing half-made is left in the way: the next run creates the file.
    fs_->clear();
    install(fs_);
    EXPECT_EQ(ouvre(RAPPELS()), "");
    EXPECT_TRUE(ui().boxes.empty());
}

TEST_F(OuvreFichierPannes, OpenFailingRightAfterCreationGivesWarning5) {
    // How many opens the store makes for a failed OPEN and a CREATE, counted on a spare folder,
    // so that the one failed below is the first of the OPEN that follows the creation.
    int avant = 0;
    {
        testsupport::TempDir ailleurs;
        auto compte = std::make_shared<store::FaultFileSystem>();
        store::Store s(ailleurs.path(), compte);
        rappelette::RAP_Enregistrement r;
        store::File f(s, rappelette::LAYOUT_RAPPELS(), std::as_writable_bytes(std::span(&r, 1)));
        f.open(0x42);
        ASSERT_EQ(s.error_code(), store::kFileNotFound);
        f.create();
        ASSERT_EQ(s.error_code(), 0);
        avant = compte->count(Call::Open);
    }
    const store::SysError refus{store::SysError::Kind::AccessDenied, 5, "Access is denied."};
    fs_->fail(Call::Open, avant + 1, store::FaultFileSystem::Mode::Once, refus);

    EXPECT_EQ(ouvre(RAPPELS()), W("Erreur création fichier !"));
    ASSERT_EQ(ui().boxes.size(), 1u);
    EXPECT_EQ(ui().boxes[0].caption, W("Erreur création fichier"));
    EXPECT_EQ(ui().boxes[0].text, W("Erreur: (Access Denied (5)) ouverture après création "
                                    "fichier:RAPPELS.  Cliquez OK pour terminer l'application."));
    EXPECT_TRUE(std::filesystem::exists(RAPPELS().path()));
    EXPECT_FALSE(RAPPELS().is_open());
}

TEST_F(OuvreFichierPannes, RebuildFailingGivesWarning3AndKeepsTheFile) {
    copy_damaged("ephemeri-damaged-key");
    const store::SysError plein = store::disk_full_error();
    // The disk fills up while the question is on screen.
    ui().while_shown = [&](const datatest::Box&) {
        fs_->fail(Call::Write, 1, store::FaultFileSystem::Mode::Once, plein);
    };

    EXPECT_EQ(ouvre(EPHEMERI()), W("Erreur reconstruction des clés !"));
    ASSERT_EQ(ui().boxes.size(), 2u);
    EXPECT_EQ(ui().boxes[0].caption, W("Clé invalide"));
    EXPECT_EQ(ui().boxes[1].caption, W("Erreur reconstruction des clés"));
    EXPECT_EQ(ui().boxes[1].text,
              "Erreur: (" + cite(plein) +
                  W(") lors de la réparation des clés de EPHEMERI.  Cliquez OK pour terminer "
                    "l'application."));
    EXPECT_EQ(ui().boxes[1].icon, rt::ui::Icon::Exclamation);

    // The failed repair lost nothing: the key is still to be rebuilt, the records all there.
    ui().while_shown = nullptr;
    fs_->clear();
    install(fs_);
    EPHEMERI().open(0x22);
    EXPECT_EQ(store().error_code(), store::kKeyMustBeRebuilt);
}

}  // namespace
