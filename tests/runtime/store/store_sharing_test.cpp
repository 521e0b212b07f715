// Sharing between opens, decided by the access-mode byte: a second open (another process, or a
// second File in this one) whose access or sharing conflicts with an open in force gets 5.

#include <cstdio>
#include <thread>

#include "runtime/store/store_fixture.h"
#include "support/store_peer_process.h"

namespace storetest {
namespace {

using rt::store::AccessMode;
using rt::store::File;
using testsupport::store_peer_program;
using testsupport::StorePeer;

// Opens files in one access mode while another open of the same file is in force, and compares the
// code with a table written by hand or with the rule in conflicts(). The other side is a StorePeer
// process, started with strings that name its files, or a second File in this process. In the
// matrix tests each pair of modes has its own file, so that one pair cannot disturb another. Files
// are made before the peer starts, and its report is awaited before its holds are relied on. The
// remaining tests cover a holder that is killed, create and build, and reads made during another
// process's writes.
std::string hex(int mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", mode);
    return buf;
}

// Windows' rule for share modes. The store reads every file it opens, so a write-only open
// counts as reading too.
bool conflicts(int held, int asked) {
    // Decoding is the store's own, so the tests that use this check the rule between two modes and
    // not the meaning of the bits.
    auto h = AccessMode::decode(static_cast<std::uint8_t>(held));
    auto a = AccessMode::decode(static_cast<std::uint8_t>(asked));
    const bool h_reads = h.read || h.write;
    const bool a_reads = a.read || a.write;
    // Each side's access is set against the other's sharing, both ways. Held 0x22 writes and lets
    // others only read: asked 0x40, which reads and shares everything, passes all four checks,
    // while asked 0x42 fails the second because it writes.
    return (a_reads && !h.others_may_read) || (a.write && !h.others_may_write) ||
           (h_reads && !a.others_may_read) || (h.write && !a.others_may_write);
}

// Twelve modes make 144 ordered pairs, and as many files in each matrix test.
const int kModes[] = {0x40, 0x42, 0x22, 0x20, 0x32, 0x30, 0x12, 0x10, 0x00, 0x02, 0x41, 0x72};

class StoreSharingTest : public StoreTest {
public:
    testsupport::TempDir signals;

    // Two hex digits per mode keep the names distinct: held 0x42 and asked 0x22 give "S4222".
    std::string file_for(int held, int asked) const { return "S" + hex(held) + hex(asked); }

    void make_matrix_files() {
        for (int h : kModes) {
            for (int a : kModes) make_plain({settings(1, 0)}, file_for(h, a));
        }
    }

    // The File is handed to the caller so that the open can outlast this call. It works on a span
    // of `buf`, which must therefore stay in place as long as the File is used.
    int open_here(const std::string& name, int mode, std::unique_ptr<File>& keep, Settings& buf) {
        keep = std::make_unique<File>(store, plain_layout(name), buf.span());
        keep->open(static_cast<std::uint8_t>(mode));
        return code();
    }
};

// The cases a reader of the program's modes cares about, written out by hand.
TEST_F(StoreSharingTest, TheProgramsModesAgainstAnotherProcess) {
    struct Case {
        int held, asked, code;
    };
    // An open is refused for what it denies as well as for what it wants: 0x40 against a held 0x12
    // fails because the holder shares nothing, and 0x12 against a held 0x40 because the newcomer
    // would share nothing with a reader already in.
    const Case cases[] = {
        {0x42, 0x42, 0}, {0x42, 0x22, 5}, {0x22, 0x42, 5}, {0x22, 0x22, 5}, {0x22, 0x40, 0},
        {0x22, 0x20, 5}, {0x40, 0x22, 0}, {0x20, 0x22, 5}, {0x12, 0x40, 5}, {0x40, 0x12, 5},
        {0x32, 0x40, 5}, {0x30, 0x42, 5}, {0x40, 0x40, 0}, {0x40, 0x30, 5},
    };
    std::vector<std::string> specs;
    for (const auto& c : cases) {
        make_plain({settings(1, 0)}, file_for(c.held, c.asked));
        specs.push_back(file_for(c.held, c.asked) + ":plain:" + hex(c.held));
    }
    StorePeer peer("hold", dir.path(), signals.path(), specs);
    ASSERT_TRUE(peer.started()) << store_peer_program();
    auto report = peer.wait_ready();
    ASSERT_TRUE(report);
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.held) + " held, " + hex(c.asked) + " asked");
        // Unless the peer really has the file open, the code of the open below says nothing about
        // sharing.
        EXPECT_EQ((*report)[file_for(c.held, c.asked)], 0);
        Settings buf;
        std::unique_ptr<File> f;
        EXPECT_EQ(open_here(file_for(c.held, c.asked), c.asked, f, buf), c.code);
        if (c.code == 5) {
            EXPECT_EQ(store.error().text, "Access Denied");
        }
    }
}

TEST_F(StoreSharingTest, EveryPairOfModesAgainstAnotherProcessBothWays) {
    make_matrix_files();
    // The peer holds, this process asks.
    {
        std::vector<std::string> specs;
        for (int h : kModes) {
            for (int a : kModes) specs.push_back(file_for(h, a) + ":plain:" + hex(h));
        }
        // The peer's scope ends with this block because the second half opens the same files here
        // and expects 0, which a hold such as 0x12 still in force would prevent.
        StorePeer peer("hold", dir.path(), signals.path(), specs);
        auto report = peer.wait_ready();
        ASSERT_TRUE(report);
        for (int h : kModes) {
            for (int a : kModes) {
                SCOPED_TRACE(hex(h) + " held by the peer, " + hex(a) + " asked here");
                ASSERT_EQ((*report)[file_for(h, a)], 0);
                Settings buf;
                std::unique_ptr<File> f;
                EXPECT_EQ(open_here(file_for(h, a), a, f, buf), conflicts(h, a) ? 5 : 0);
            }
        }
    }
    // This process holds, the peer asks.
    std::vector<std::unique_ptr<File>> held;
    // Each buffer is allocated on its own: growing the vector moves the pointers but not the
    // Settings that the open Files have spans of.
    std::vector<std::unique_ptr<Settings>> buffers;
    std::vector<std::string> specs;
    for (int h : kModes) {
        for (int a : kModes) {
            buffers.push_back(std::make_unique<Settings>());
            held.emplace_back();
            ASSERT_EQ(open_here(file_for(h, a), h, held.back(), *buffers.back()), 0);
            // The roles are now reversed, so the peer is given the asked mode where the first half
            // gave it the held one.
            specs.push_back(file_for(h, a) + ":plain:" + hex(a));
        }
    }
    StorePeer peer("try", dir.path(), signals.path(), specs);
    auto report = peer.wait_ready();
    ASSERT_TRUE(report);
    for (int h : kModes) {
        for (int a : kModes) {
            SCOPED_TRACE(hex(h) + " held here, " + hex(a) + " asked by the peer");
            EXPECT_EQ((*report)[file_for(h, a)], conflicts(h, a) ? 5 : 0);
        }
    }
}

TEST_F(StoreSharingTest, TwoFilesInOneProcessShareLikeTwoProcesses) {
    make_matrix_files();
    for (int h : kModes) {
        for (int a : kModes) {
            SCOPED_TRACE(hex(h) + " held, " + hex(a) + " asked, same process");
            Settings b1, b2;
            std::unique_ptr<File> first, second;
            ASSERT_EQ(open_here(file_for(h, a), h, first, b1), 0);
            EXPECT_EQ(open_here(file_for(h, a), a, second, b2), conflicts(h, a) ? 5 : 0);
            // Whether the second open was let in or refused, the first must stay in force.
            EXPECT_TRUE(first->is_open());
        }
    }
}

TEST_F(StoreSharingTest, TheSharingEndsWithTheProcessThatHeldIt) {
    make_plain({settings(1, 0)});
    StorePeer peer("hold", dir.path(), signals.path(), {"RAPPELS:plain:12"});
    auto report = peer.wait_ready();
    ASSERT_TRUE(report);
    ASSERT_EQ((*report)["RAPPELS"], 0);
    Settings buf;
    std::unique_ptr<File> f;
    EXPECT_EQ(open_here("RAPPELS", 0x40, f, buf), 5);
    peer.kill();
    // 0x12 shares nothing and would conflict with any open still in force, so a 0 shows that the
    // killed peer's hold is entirely gone.
    EXPECT_EQ(open_here("RAPPELS", 0x12, f, buf), 0);
}

TEST_F(StoreSharingTest, CreateAndBuildNeedTheFileToThemselves) {
    make_keyed({event(1, "a")});
    // 0x40 only reads and shares both reading and writing, so the two refusals below come from
    // what create and build themselves require. The open in 0x40 that follows is let in beside the
    // same peer.
    StorePeer peer("hold", dir.path(), signals.path(), {"EPHEMERI:keyed:40"});
    auto report = peer.wait_ready();
    ASSERT_TRUE(report);
    ASSERT_EQ((*report)["EPHEMERI"], 0);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.create();
    EXPECT_EQ(code(), 5);
    f.build();
    EXPECT_EQ(code(), 5);
    f.open(0x40);
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 1);  // the create that was refused changed nothing
}

TEST_F(StoreSharingTest, ReadsWhileAnotherProcessWritesAreWhole) {
    make_plain({settings(1, 0)});
    Settings buf;
    File reader(store, plain_layout(), buf.span());
    reader.open(0x42);
    ASSERT_EQ(code(), 0);
    StorePeer peer("write", dir.path(), signals.path(), {"RAPPELS"});
    auto report = peer.wait_ready();
    ASSERT_TRUE(report);
    ASSERT_EQ((*report)["RAPPELS"], 0);
    // The peer rewrites record 1 about ten times a second, counting in its second field.
    std::int32_t last = 0;
    int changes = 0;
    // Stops at the fifth change seen or after 200 reads, about ten seconds of pauses. At ten
    // writes a second, five changes take about half a second.
    for (int i = 0; i < 200 && changes < 5; ++i) {
        reader.get(1);
        ASSERT_EQ(code(), 0);
        // The first field stays 1 while the second only climbs, so a mixed or older record would
        // show in one of these two checks.
        EXPECT_EQ(buf.interval(), 1);
        EXPECT_GE(buf.start(), last);
        if (buf.start() != last) ++changes;
        last = buf.start();
        EXPECT_EQ(reader.records(), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One change is enough to show that reads and writes overlapped; asking for all five would
    // make a slow machine fail.
    EXPECT_GE(changes, 1);
    peer.stop();
    ASSERT_TRUE(peer.wait_exit(std::chrono::seconds(20)));
    reader.close();
    // Reopening in 0x12 succeeds only when nobody else has the file, hence the wait for the peer's
    // exit and the close of this reader first.
    reader.open(0x12);
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "RAPPELS.rpl.journal"));
    EXPECT_FALSE(std::filesystem::exists(dir / "RAPPELS.rpl.lock"));  // the peer unlocked
}

}  // namespace
}  // namespace storetest
