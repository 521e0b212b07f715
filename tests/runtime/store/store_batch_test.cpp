// add_all: several records appended in one change, the key merged once.

#include <algorithm>
#include <filesystem>
#include <functional>

#include "runtime/store/store_fixture.h"
#include "support/fault_file_system.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::Order;
using Call = FaultFileSystem::Call;
using Mode = FaultFileSystem::Mode;

// Lays the records end to end without a gap, the flat form add_all takes: its length must be a
// whole number of records.
template <class Rec>
std::vector<std::byte> bytes_of(std::vector<Rec> records) {
    std::vector<std::byte> out;
    for (auto& r : records) {
        auto s = r.span();
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

class StoreBatchTest : public StoreTest {
protected:
    std::vector<std::string> in_key_order() {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x40);
        EXPECT_EQ(code(), 0);
        return comments(walk(f, buf, Order::Key));
    }
    // Takes the store as a parameter so that a fresh one can read what a failed one left on disk.
    std::vector<std::string> in_record_order(rt::store::Store& s) {
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x40);
        // A failed open comes back as a one-item list with its code, which matches none of the
        // expected states, so the comparison shows the failure.
        if (s.error_code() != 0) return {"open " + std::to_string(s.error_code())};
        return comments(walk(f, buf));
    }
};

// The file holds dates 20, 10, 20 as records 1 to 3, and the batch adds 20, 5, 10 as records 4 to
// 6. By key that reads 5 (record 5), 10 (records 2, 6), 20 (records 1, 3, 4).
TEST_F(StoreBatchTest, KeyedBatchAppendsInOrderAndMergesTheKeyWithDuplicates) {
    make_keyed({event(20, "b1"), event(10, "a1"), event(20, "b2")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    f.add_all(bytes_of(std::vector{event(20, "b3"), event(5, "z"), event(10, "a2")}));
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 6);
    EXPECT_EQ(f.current_record(), 6);
    EXPECT_EQ(buf.comment(), "a2");  // the last one is current, in the buffer
    EXPECT_EQ(comments(walk(f, buf)),
              (std::vector<std::string>{"b1", "a1", "b2", "b3", "z", "a2"}));
    f.close();
    // Equal keys keep their record order.
    EXPECT_EQ(in_key_order(), (std::vector<std::string>{"z", "a1", "a2", "b1", "b2", "b3"}));
    // The key on disk is sound: the file checks on open with the key verified, and a build agrees.
    File g(store, keyed_layout(), buf.span());
    g.build();
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(in_key_order(), (std::vector<std::string>{"z", "a1", "a2", "b1", "b2", "b3"}));
}

TEST_F(StoreBatchTest, BatchOnAnEmptyFile) {
    make_keyed({});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    std::vector<Event> many;
    // The dates run from 1000 down to 994 and start over, so the batch is out of order and each
    // date comes 71 or 72 times.
    for (int i = 0; i < 500; ++i) many.push_back(event(1000 - i % 7, "e" + std::to_string(i)));
    f.add_all(bytes_of(many));
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 500);
    auto by_key = walk(f, buf, Order::Key);
    ASSERT_EQ(by_key.size(), 500u);
    for (std::size_t i = 1; i < by_key.size(); ++i)
        EXPECT_LE(by_key[i - 1].date(), by_key[i].date());
}

TEST_F(StoreBatchTest, PlainBatch) {
    make_plain({settings(1, 2)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    f.add_all(bytes_of(std::vector{settings(3, 4), settings(5, 6)}));
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 3);
    EXPECT_EQ(f.current_record(), 3);
    // Record 3 was current after the batch; going back to 2 shows that the first of the two was
    // stored whole as well.
    f.get(2);
    EXPECT_EQ(buf.interval(), 3);
    EXPECT_EQ(buf.start(), 4);
}

TEST_F(StoreBatchTest, RefusalsChangeNothing) {
    make_keyed({event(1, "a")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    std::vector<std::byte> two = bytes_of(std::vector{event(2, "b"), event(3, "c")});

    f.add_all(two);
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
    f.open(0x40);
    f.add_all(two);
    EXPECT_EQ(code(), rt::store::kAccessDenied);
    f.close();
    f.open(0x42);
    // One byte short of two records: the batch is refused as a whole, and its complete first
    // record is not added either.
    std::vector<std::byte> ragged(two.begin(), two.end() - 1);
    f.add_all(ragged);
    EXPECT_EQ(code(), rt::store::kInvalidParameter);
    // An empty batch is no error, it just adds nothing.
    f.add_all({});
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 1);
    f.close();
    EXPECT_EQ(in_record_order(store), std::vector<std::string>{"a"});
}

// Every write and every sync of the batch, failing once or as a crash: a reader finds the old
// file or the new one, and a reported failure left the old one.
TEST_F(StoreBatchTest, FailureAnywhereLeavesTheOldOrTheNewFile) {
    const std::vector<std::string> old_state{"c", "a"};
    const std::vector<std::string> new_state{"c", "a", "x", "b", "y"};
    const std::vector<std::byte> batch =
        bytes_of(std::vector{event(40, "x"), event(10, "b"), event(30, "y")});
    // Empties the folder, leftovers of the last fault included, so that each run starts from
    // old_state.
    auto reset = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::filesystem::remove_all(entry.path());
        }
        make_keyed({event(30, "c"), event(10, "a")});
    };
    auto run = [&](FaultFileSystem& fault, const std::function<void()>& arm) {
        // The fault object belongs to the caller, so the shared pointer gets a deleter that does
        // nothing. The object must outlive the store made here.
        auto shared = std::shared_ptr<FaultFileSystem>(&fault, [](FaultFileSystem*) {});
        rt::store::Store s(dir.path(), shared);
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x42);
        EXPECT_EQ(s.error_code(), 0);
        // Cleared after the open, so that the counts and the number of the failing call start with
        // the batch.
        fault.clear();
        arm();
        f.add_all(batch);
        return s.error_code();
    };
    reset();
    // A first run without a fault counts the writes and syncs, which then bound n in the loop
    // below. Were either count zero, that kind of fault would never be tried.
    FaultFileSystem counter;
    ASSERT_EQ(run(counter, [] {}), 0);
    ASSERT_EQ(in_record_order(store), new_state);
    const int writes = counter.count(Call::Write);
    const int syncs = counter.count(Call::Sync);
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0);
    int runs = 0;
    for (Call kind : {Call::Write, Call::Sync}) {
        const int count = kind == Call::Write ? writes : syncs;
        for (Mode mode : {Mode::Once, Mode::Crash, Mode::Cut}) {
            if (mode == Mode::Cut && kind != Call::Write) continue;
            for (int n = 1; n <= count; ++n) {
                reset();
                FaultFileSystem fault;
                const int c = run(fault, [&] { fault.fail(kind, n, mode); });
                // A second store, without the faults, opens the folder as a program started again
                // would.
                rt::store::Store fresh(dir.path());
                auto after = in_record_order(fresh);
                ++runs;
                SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " call " +
                             std::to_string(n) + " mode " + std::to_string(static_cast<int>(mode)) +
                             " code " + std::to_string(c));
                EXPECT_TRUE(after == old_state || after == new_state) << after.size();
                // After a single failure the caller lives on and relies on the code, so it must
                // agree with the file: zero with the new state, anything else with the old. After
                // a crash or a cut, either state will do.
                if (mode == Mode::Once) {
                    EXPECT_EQ(after, c == 0 ? new_state : old_state);
                }
                // The new records must be reachable by key too: dates 10 (a, b), 30 (c, y), 40
                // (x), with equal dates in record order.
                if (after == new_state) {
                    EXPECT_EQ(in_key_order(), (std::vector<std::string>{"a", "b", "c", "y", "x"}));
                }
                // Whichever state was found, no journal may remain once the fresh store has read
                // the file.
                EXPECT_FALSE(std::filesystem::exists(dir / "EPHEMERI.rpl.journal"));
            }
        }
    }
    // Writes are tried in three modes and syncs in two, so one call of each kind already makes 3 +
    // 2 = 5 runs.
    EXPECT_GT(runs, 4);
}

// A batch of more than a few records has its key made anew from every record: the dates as
// signed numbers, the lowest and highest included, equal dates in record order.
TEST_F(StoreBatchTest, ALargeBatchOrdersSignedDatesAndKeepsEqualOnesInRecordOrder) {
    make_keyed({event(0, "first"), event(-5, "before")});
    // The lowest value is written as a subtraction because 2147483648 does not fit in an int.
    const std::int32_t dates[] = {7,  -1, 0,          2147483647, -2147483647 - 1, 7, 3,
                                  -1, 0,  2147483647, 100000,     -2147483647 - 1, 7, 42,
                                  -7, 3,  0,          1,          -100000,         7};
    std::vector<Event> batch;
    // Mirrors the file, its two earlier records first, so that positions in this list follow
    // record numbers.
    std::vector<std::pair<std::int32_t, std::string>> all = {{0, "first"}, {-5, "before"}};
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        batch.push_back(event(dates[i], "n" + std::to_string(i)));
        all.emplace_back(dates[i], "n" + std::to_string(i));
    }
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    f.add_all(bytes_of(batch));
    ASSERT_EQ(code(), 0);
    // The stable sort is the reference for equal dates: the lowest date gives n4 then n11, and
    // zero gives first, n2, n8, n16.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> expected;
    for (const auto& e : all) expected.push_back(e.second);
    f.close();
    EXPECT_EQ(in_key_order(), expected);
    // The key is checked on the file opened again, not on the state left by the batch.
    f.open(0x40);
    f.check_key();
    EXPECT_EQ(code(), 0);
}

}  // namespace
}  // namespace storetest
