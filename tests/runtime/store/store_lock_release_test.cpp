// Giving a lock mark back, or taking an abandoned one over, removes that very mark and never a
// fresh one that a new holder made in the meantime: here the holder's unlock and a third
// process's lock are slipped in at the last moment, just before the mark is removed.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fault_file_system.h"
#include "runtime/store/lock_mark.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using namespace std::chrono_literals;
using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::FileSystem;
using rt::store::SysError;
namespace fs = std::filesystem;

const std::string kFresh = "rappelette-lock 1\npid 4242\nhost third\ntoken 00000000000000ff\n";

using testsupport::read_whole_file;

// Passes everything on; the first time the mark is about to be removed or moved, the mark is
// first replaced by a fresh one, as an unlock and another process's lock would do just then.
class SlipInALock final : public FileSystem {
public:
    SlipInALock(std::shared_ptr<FileSystem> inner, fs::path mark)
        : inner_(std::move(inner)), mark_(std::move(mark)) {}

    rt::store::Result<std::unique_ptr<rt::store::FileHandle>> open(
        const fs::path& p, const rt::store::OpenOptions& o) override {
        return inner_->open(p, o);
    }
    rt::store::Result<rt::store::FileInfo> stat(const fs::path& p) override {
        return inner_->stat(p);
    }
    SysError remove(const fs::path& p) override {
        slip_in(p);
        return inner_->remove(p);
    }
    SysError rename_new(const fs::path& from, const fs::path& to) override {
        slip_in(from);
        return inner_->rename_new(from, to);
    }
    SysError sync_directory(const fs::path& d) override { return inner_->sync_directory(d); }
    std::chrono::steady_clock::time_point now() override { return inner_->now(); }
    void sleep_for(std::chrono::milliseconds d) override { inner_->sleep_for(d); }
    std::int64_t process_id() override { return inner_->process_id(); }
    std::string host_name() override { return inner_->host_name(); }

    bool slipped = false;

private:
    void slip_in(const fs::path& p) {
        if (slipped || p != mark_) return;
        slipped = true;
        fs::remove(mark_);
        std::ofstream(mark_, std::ios::binary) << kFresh;
    }

    std::shared_ptr<FileSystem> inner_;
    fs::path mark_;
};

class StoreLockReleaseTest : public StoreTest {
public:
    fs::path data() const { return dir / "RAPPELS.rpl"; }
    fs::path mark() const { return dir / "RAPPELS.rpl.lock"; }
};

TEST_F(StoreLockReleaseTest, AnUnlockLeavesTheMarkOfTheNextHolder) {
    make_plain({settings(1, 0)});
    auto slip = std::make_shared<SlipInALock>(rt::store::platform_file_system(), mark());
    rt::store::Store s(dir.path(), slip);
    Settings buf;
    File f(s, plain_layout(), buf.span());
    f.open(0x42);
    ASSERT_TRUE(f.lock());
    f.unlock();
    EXPECT_EQ(s.error_code(), 0);
    EXPECT_TRUE(slip->slipped);
    EXPECT_EQ(read_whole_file(mark()), kFresh);
    // Nothing is left beside the file but the new holder's mark.
    int others = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path() != data() && e.path() != mark()) ++others;
    }
    EXPECT_EQ(others, 0);
}

TEST_F(StoreLockReleaseTest, ReleasingAMarkThatIsNoLongerOursLeavesIt) {
    make_plain({settings(1, 0)});
    const std::string old = "rappelette-lock 1\npid 1\nhost gone\ntoken 0000000000000001\n";
    std::ofstream(mark(), std::ios::binary) << old;
    SlipInALock slip(rt::store::platform_file_system(), mark());
    EXPECT_TRUE(rt::store::lock_mark::release(slip, data(), old).ok());
    EXPECT_TRUE(slip.slipped);
    EXPECT_EQ(read_whole_file(mark()), kFresh);
    // Without the slip, the same release removes the mark it was given.
    std::ofstream(mark(), std::ios::binary | std::ios::trunc) << old;
    EXPECT_TRUE(rt::store::lock_mark::release(slip, data(), old).ok());
    EXPECT_FALSE(fs::exists(mark()));
}

TEST_F(StoreLockReleaseTest, ATakeoverSparesAMarkMadeJustBeforeIt) {
    make_plain({settings(1, 0)});
    std::ofstream(mark(), std::ios::binary)
        << "rappelette-lock 1\npid 999999\nhost elsewhere\ntoken 1\n";
    auto fault = std::make_shared<FaultFileSystem>();
    bool fresh_seen_after_slip = false;
    std::shared_ptr<SlipInALock> slip;
    fault->use_virtual_clock([&](std::chrono::milliseconds) {
        if (slip && slip->slipped && !fresh_seen_after_slip) {
            fresh_seen_after_slip = read_whole_file(mark()) == kFresh;
        }
    });
    slip = std::make_shared<SlipInALock>(fault, mark());
    rt::store::Store s(dir.path(), slip);
    Settings buf;
    File f(s, plain_layout(), buf.span());
    f.send("Recover=10");
    const auto start = fault->now();
    f.open(0x42);
    const auto waited = fault->now() - start;
    EXPECT_TRUE(slip->slipped);
    // The fresh mark stood through the next look, and had to stay still 10 s of its own
    // before it was taken over in turn.
    EXPECT_TRUE(fresh_seen_after_slip);
    EXPECT_EQ(s.error_code(), 0);
    EXPECT_GE(waited, 20s);
}

}  // namespace
}  // namespace storetest
