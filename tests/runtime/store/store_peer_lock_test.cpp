// The plain kind's lock against real second processes: a living holder's mark gives 32, a killed
// holder's mark is taken over with "Recover=10" (at once, its holder being known dead here; a mark
// that cannot tell once all has stayed still for ten seconds), and a holder that still runs,
// writing or idle, is never taken over.

#include <filesystem>

#include "runtime/store/store_fixture.h"
#include "support/store_peer_process.h"

namespace storetest {
namespace {

using rt::store::File;
using testsupport::store_peer_program;
using testsupport::StorePeer;

class StorePeerLockTest : public StoreTest {
public:
    testsupport::TempDir signals;
    std::filesystem::path mark() const { return dir / "RAPPELS.rpl.lock"; }

    void start_holder(std::unique_ptr<StorePeer>& peer, const char* action) {
        peer = std::make_unique<StorePeer>(action, dir.path(), signals.path(),
                                           std::vector<std::string>{"RAPPELS"});
        ASSERT_TRUE(peer->started()) << store_peer_program();
        auto report = peer->wait_ready();
        ASSERT_TRUE(report);
        ASSERT_EQ((*report)["RAPPELS"], 0);
        ASSERT_TRUE(std::filesystem::exists(mark()));
    }
};

TEST_F(StorePeerLockTest, ALivingHoldersLockGives32AtOnceWithoutRecover) {
    make_plain({settings(1, 0)});
    std::unique_ptr<StorePeer> peer;
    start_holder(peer, "lock");
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    EXPECT_EQ(code(), rt::store::kFileLocked);
    EXPECT_FALSE(f.is_open());
    peer->stop();  // an orderly end unlocks
    ASSERT_TRUE(peer->wait_exit(std::chrono::seconds(20)));
    EXPECT_FALSE(std::filesystem::exists(mark()));
    f.open(0x42);
    EXPECT_EQ(code(), 0);
}

TEST_F(StorePeerLockTest, ALockWithPatienceWaitsForTheHolderToLetGo) {
    make_plain({settings(1, 0)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    std::unique_ptr<StorePeer> peer;
    start_holder(peer, "lock");
    EXPECT_FALSE(f.lock(std::chrono::milliseconds(200)));
    EXPECT_EQ(code(), rt::store::kFileLocked);
    peer->stop();  // it lets go within a few hundredths: well inside the patience
    EXPECT_TRUE(f.lock(std::chrono::seconds(60)));
    EXPECT_EQ(code(), 0);
    f.unlock();
    EXPECT_TRUE(peer->wait_exit(std::chrono::seconds(20)));
}

TEST_F(StorePeerLockTest, AKilledHoldersLockIsTakenOverWithRecover) {
    make_plain({settings(1, 0)});
    std::unique_ptr<StorePeer> peer;
    start_holder(peer, "lock");
    peer->kill();
    ASSERT_TRUE(std::filesystem::exists(mark()));  // the mark outlives its process
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    EXPECT_EQ(code(), rt::store::kFileLocked);
    EXPECT_EQ(f.send("Recover=10"), "Recover=10");
    f.open(0x42);  // its holder known dead here: taken over at once
    EXPECT_EQ(code(), 0);
    EXPECT_TRUE(f.is_open());
    EXPECT_FALSE(std::filesystem::exists(mark()));
    f.get(1);
    EXPECT_EQ(buf.interval(), 1);
}

TEST_F(StorePeerLockTest, AKilledHoldersLockIsTakenOverAtOnceByAnOpenThatAsks) {
    make_plain({settings(1, 0)});
    std::unique_ptr<StorePeer> peer;
    start_holder(peer, "lock");
    rt::store::OpenPolicy policy;
    policy.take_dead_holders_mark = true;
    {
        // Alive: refused at once, as ever.
        Settings buf;
        File f(store, plain_layout(), buf.span());
        f.open(0x42, policy);
        EXPECT_EQ(code(), rt::store::kFileLocked);
    }
    peer->kill();
    ASSERT_TRUE(std::filesystem::exists(mark()));
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42, policy);
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(std::filesystem::exists(mark()));
    EXPECT_TRUE(f.lock());
    f.close();
}

TEST_F(StorePeerLockTest, AHolderThatIsAliveButIdleIsNotTakenOver) {
    make_plain({settings(1, 0)});
    std::unique_ptr<StorePeer> peer;
    start_holder(peer, "lock");
    Settings buf;
    File f(store, plain_layout(), buf.span());
    // Nothing changes under the mark, but its holder runs on this machine: it is slow, not gone.
    f.send("Recover=2");
    f.open(0x42);
    EXPECT_EQ(code(), rt::store::kFileLocked);
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(std::filesystem::exists(mark()));
    // Once it has died, its mark goes by the still time.
    peer->kill();
    f.open(0x42);
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(std::filesystem::exists(mark()));
}

TEST_F(StorePeerLockTest, AHolderThatKeepsWritingIsNotTakenOver) {
    make_plain({settings(1, 0)});
    std::unique_ptr<StorePeer> peer;
    start_holder(peer, "write");
    Settings buf;
    File f(store, plain_layout(), buf.span());
    // A short still time keeps the test short: the wait is bounded at three times it.
    f.send("Recover=3");
    f.open(0x42);
    EXPECT_EQ(code(), rt::store::kFileLocked);
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(std::filesystem::exists(mark()));
}

}  // namespace
}  // namespace storetest
