// OUVRE_FICHIER against a real second process: a sharing conflict, a lock left by a holder that
// died (taken over), and a lock whose holder is alive and keeps working (not taken over).

#include <gtest/gtest.h>

#include <chrono>

#include "data/ouvre_fichier_fixture.h"
#include "support/fault_file_system.h"
#include "support/store_peer_process.h"

namespace {

using datatest::W;
using rappelette::RAPPELS;
using testsupport::StorePeer;
namespace store = rt::store;
using namespace std::chrono_literals;

class OuvreFichierPartage : public datatest::OnRealFiles {
  protected:
    void SetUp() override {
        OnRealFiles::SetUp();
        ASSERT_TRUE(std::filesystem::exists(testsupport::store_peer_program()))
            << testsupport::store_peer_program();
        // The settings file exists with its record, closed, as another program would find it.
        ASSERT_EQ(ouvre(RAPPELS()), "");
        RAPPELS().add();
        ASSERT_EQ(store().error_code(), 0);
        RAPPELS().close();
    }

    void expect_warning_30_then_disk_error(const std::string& halt, const std::string& quoted) {
        EXPECT_EQ(halt, "Erreur disque");
        ASSERT_EQ(ui().boxes.size(), 1u);
        const auto& b = ui().boxes[0];
        EXPECT_EQ(b.caption, W("Erreur accès fichier"));
        EXPECT_EQ(b.text, "Ouverture fichier (RAPPELS) impossible.  Erreur: " + quoted + ".");
        EXPECT_EQ(b.icon, rt::ui::Icon::Exclamation);
        EXPECT_EQ(b.buttons, 1);
        EXPECT_FALSE(RAPPELS().is_open());
    }

    testsupport::TempDir signals_;
};

TEST_F(OuvreFichierPartage, FileHeldWithoutSharingGivesWarning30AccessDenied) {
    StorePeer peer("hold", dir().path(), signals_.path(), {"RAPPELS:plain:12"});  // others: nothing
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait_code("RAPPELS", 30s), 0);

    expect_warning_30_then_disk_error(ouvre(RAPPELS()), "Access Denied (5)");

    peer.stop();
    EXPECT_TRUE(peer.wait_exit(30s));
}

TEST_F(OuvreFichierPartage, LockOfAHolderThatDiedIsTakenOverSilently) {
    {
        StorePeer peer("lock", dir().path(), signals_.path(), {"RAPPELS"});
        ASSERT_TRUE(peer.started());
        ASSERT_EQ(peer.wait_code("RAPPELS", 30s), 0);
        peer.kill();  // dies holding the lock: its mark stays behind
    }
    // A virtual clock would decide the ten seconds of stillness without waiting for them; a
    // holder known dead on this machine (its mark names its birth) is not waited on at all.
    auto fs = std::make_shared<store::FaultFileSystem>();
    std::chrono::milliseconds waited{0};
    fs->use_virtual_clock([&](std::chrono::milliseconds d) { waited += d; });
    install(fs);
    RAPPELS().open(0x42);
    ASSERT_EQ(store().error_code(), store::kFileLocked) << "the dead holder left no lock";

    EXPECT_EQ(ouvre(RAPPELS()), "");
    EXPECT_TRUE(ui().boxes.empty());
    EXPECT_TRUE(RAPPELS().is_open());
    EXPECT_EQ(waited, 0s);
}

TEST_F(OuvreFichierPartage, LockOfAHolderStillWritingGivesWarning30) {
    // The holder rewrites its record all along, so the lock never looks abandoned; the store
    // gives up after its bounded wait (about thirty seconds of real time).
    StorePeer peer("write", dir().path(), signals_.path(), {"RAPPELS"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait_code("RAPPELS", 30s), 0);

    expect_warning_30_then_disk_error(ouvre(RAPPELS()), "File Is Already Locked (32)");

    peer.stop();
    EXPECT_TRUE(peer.wait_exit(30s));
}

}  // namespace
