// An erase before the last record of an agenda of several megabytes: its later records move in
// batches of pieces, each batch saved in a bank of the journal's slots, the banks taken in turn.
// A crash at any write or sync of it leaves the old agenda or the new one, as a reader finds it.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/store/store_fixture.h"
#include "runtime/store/store_scenario.h"
#include "support/fault_file_system.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::Order;
using Call = FaultFileSystem::Call;
namespace fs = std::filesystem;

// Over three megabytes of records after the first, four pieces: batches of one, two, then one
// piece, the first bank written again by the third.
constexpr std::int32_t kEvents = 25000;

class StoreShiftTest : public StoreTest {
protected:
    fs::path agenda() const { return dir / "EPHEMERI.rpl"; }
    fs::path saved() const { return dir / "saved.rpl"; }

    // The records in record order, then in key order, as a fresh store reads them.
    std::vector<std::string> state() {
        rt::store::Store fresh(dir.path());
        Event buf;
        File f(fresh, keyed_layout(), buf.span());
        f.open(0x42);
        if (fresh.error_code() != 0) return {"open " + std::to_string(fresh.error_code())};
        std::vector<std::string> out;
        for (const auto& e : walk(f, buf)) out.push_back(e.comment());
        const auto by_key = walk(f, buf, Order::Key);
        out.push_back(fresh.error_code() == 0 && by_key.size() == out.size()
                          ? "key sound"
                          : "key " + std::to_string(fresh.error_code()));
        EXPECT_FALSE(fs::exists(dir / "EPHEMERI.rpl.journal")) << "a reader left the journal";
        return out;
    }
    int erase_first(FaultFileSystem& fault, const std::function<void()>& arm) {
        auto shared = std::shared_ptr<FaultFileSystem>(&fault, [](FaultFileSystem*) {});
        rt::store::Store s(dir.path(), shared);
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x42);
        EXPECT_EQ(s.error_code(), 0);
        f.get(1);
        fault.clear();
        arm();
        f.erase();
        return s.error_code();
    }
    void restore() {
        fs::copy_file(saved(), agenda(), fs::copy_options::overwrite_existing);
        fs::remove(dir / "EPHEMERI.rpl.journal");
    }
};

TEST_F(StoreShiftTest, AnEraseCutAnywhereInItsBatchesEndsOldOrNew) {
#ifdef _WIN32
    GTEST_SKIP()
        << "megabytes moved at every run take minutes under Wine: left to the native builds";
#endif
    make_paged(*this, kEvents);
    fs::copy_file(agenda(), saved());
    const auto old_state = state();
    FaultFileSystem counter;
    ASSERT_EQ(erase_first(counter, [] {}), 0);
    const std::map<Call, int> counts = {{Call::Write, counter.count(Call::Write)},
                                        {Call::Sync, counter.count(Call::Sync)}};
    const auto new_state = state();
    ASSERT_NE(old_state, new_state);
    ASSERT_EQ(new_state.size(), old_state.size() - 1);
    // Three batches: each saved under a sync of the journal, and the file synced between them.
    EXPECT_GE(counts.at(Call::Sync), 5);

    int runs = 0, olds = 0, news = 0;
    for (const auto& [kind, count] : counts) {
        // Every sync crashed or failed once; every write crashed (a write that fails once is
        // the same path as the sync's, in the store's own tests of small agendas).
        for (FaultFileSystem::Mode mode :
             {FaultFileSystem::Mode::Crash, FaultFileSystem::Mode::Once}) {
            if (kind == Call::Write && mode == FaultFileSystem::Mode::Once) continue;
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) + " number " +
                             std::to_string(n) + " mode " + std::to_string(static_cast<int>(mode)));
                restore();
                FaultFileSystem fault;
                const int c = erase_first(fault, [&] { fault.fail(kind, n, mode); });
                const auto after = state();
                ++runs;
                EXPECT_TRUE(after == old_state || after == new_state)
                    << "code " << c << ", " << after.size() << " records";
                if (mode == FaultFileSystem::Mode::Once) {
                    EXPECT_EQ(after, c == 0 ? new_state : old_state);
                }
                olds += after == old_state;
                news += after == new_state;
            }
        }
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    EXPECT_GT(runs, 20);
}

}  // namespace
}  // namespace storetest
