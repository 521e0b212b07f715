// A holder of the settings' lock that is stopped (SIGSTOP) is alive: the open that waits with
// "Recover=10" never takes its mark over, however still everything stays, and gives 32 at the end
// of its bound, as before; only a holder known dead is taken over at once.

#include <signal.h>

#include <filesystem>

#include "runtime/store/store_fixture.h"
#include "support/fault_file_system.h"
#include "support/store_peer_process.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;

TEST_F(StoreTest, AStoppedHoldersMarkIsNeverTakenOverWhileAKilledOnesIsAtOnce) {
    make_plain({settings(1, 0)});
    testsupport::TempDir signals;
    const auto mark = dir / "RAPPELS.rpl.lock";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "stopped");
        testsupport::StorePeer peer("lock", dir.path(), signals.path(), {"RAPPELS"});
        ASSERT_TRUE(peer.started());
        ASSERT_EQ(peer.wait_code("RAPPELS"), std::optional<int>(0));
        ASSERT_TRUE(std::filesystem::exists(mark));
        if (killed) {
            peer.kill();
        } else {
            ASSERT_EQ(::kill(peer.pid(), SIGSTOP), 0);
        }
        auto fault = std::make_shared<FaultFileSystem>();
        fault->use_virtual_clock();
        rt::store::Store s(dir.path(), fault);
        Settings buf;
        File f(s, plain_layout(), buf.span());
        f.send("Recover=10");
        const auto start = fault->now();
        f.open(0x42);
        if (killed) {
            EXPECT_EQ(s.error_code(), 0);
            EXPECT_EQ(fault->now(), start);  // nothing waited on
            EXPECT_FALSE(std::filesystem::exists(mark));
        } else {
            EXPECT_EQ(s.error_code(), rt::store::kFileLocked);
            EXPECT_GE(fault->now() - start, std::chrono::seconds(29));  // the whole bound
            EXPECT_TRUE(std::filesystem::exists(mark));
            ::kill(peer.pid(), SIGCONT);
            peer.stop();
            EXPECT_TRUE(peer.wait_exit(std::chrono::seconds(30)));
        }
    }
}

}  // namespace
}  // namespace storetest
