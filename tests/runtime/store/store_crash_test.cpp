// A write cut anywhere leaves the old state or the new one, never a broken file.
//
// Each scenario is run once cleanly to learn the new state and how many calls of each kind it
// makes; then, for every kind and every N, again with the N-th call failing: once (an error the
// store must survive, which must leave the old state when reported), or as a crash (that call
// and all later ones fail, as if the process had died there; a cut write writes half its bytes
// first). After the run the folder is opened afresh with the real file system, which must see
// the old state or the new one.

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "runtime/store/store_fixture.h"
#include "runtime/store/store_scenario.h"
#include "support/fault_file_system.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using Call = FaultFileSystem::Call;
using Mode = FaultFileSystem::Mode;

class StoreCrashTest : public StoreTest {
protected:
    // Records as text: date and comment, or interval and start; the key order must agree.
    State state() {
        rt::store::Store fresh(dir.path());
        State s;
        if (current_keyed) {
            Event buf;
            File f(fresh, keyed_layout(), buf.span());
            f.open(0x42);
            s.open_code = fresh.error_code();
            if (s.open_code == rt::store::kKeyMustBeRebuilt) {
                // The old state of a rebuild: the records must still be there to rebuild from.
                f.build();
                EXPECT_EQ(fresh.error_code(), 0);
                f.open(0x42);
            }
            if (f.is_open()) {
                for (const auto& e : walk(f, buf)) {
                    s.records.push_back(std::to_string(e.date()) + " " + e.comment());
                }
                auto by_key = walk(f, buf, rt::store::Order::Key);
                for (std::size_t i = 1; i < by_key.size(); ++i) {
                    EXPECT_LE(by_key[i - 1].date(), by_key[i].date());
                }
                EXPECT_EQ(by_key.size(), s.records.size());
            }
        } else {
            Settings buf;
            File f(fresh, plain_layout(), buf.span());
            f.open(0x42);
            s.open_code = fresh.error_code();
            if (f.is_open()) {
                for (const auto& r : walk(f, buf)) {
                    s.records.push_back(std::to_string(r.interval()) + " " +
                                        std::to_string(r.start()));
                }
            }
        }
        EXPECT_FALSE(std::filesystem::exists(dir / (current_name() + ".journal")))
            << "a reader left the journal behind";
        return s;
    }

    std::string current_name() const { return current_keyed ? "EPHEMERI.rpl" : "RAPPELS.rpl"; }

    void reset(const Scenario& sc) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::filesystem::remove_all(entry.path());
        }
        current_keyed = sc.keyed;
        sc.setup(*this);
    }

    // Runs the scenario on a fault layer; gives the operation's code.
    int run(const Scenario& sc, FaultFileSystem& fault, const std::function<void()>& arm) {
        auto shared = std::shared_ptr<FaultFileSystem>(&fault, [](FaultFileSystem*) {});
        rt::store::Store s(dir.path(), shared);
        Event ebuf;
        Settings sbuf;
        std::span<std::byte> buf = sc.keyed ? ebuf.span() : sbuf.span();
        File f(s, sc.keyed ? keyed_layout() : plain_layout(), buf);
        if (sc.opens) {
            f.open(0x42);
            EXPECT_EQ(s.error_code(), 0);
            // Choose the record the operation works on before the faults start.
            f.get(sc.record != 0 ? sc.record : f.records());
        }
        if (sc.keyed) {
            ebuf.set(15, "a", "written");
        } else {
            sbuf.set(4242, 17);
        }
        fault.clear();
        arm();
        sc.operation(f);
        return s.error_code();
        // The File, then the Store, go here: with a crash armed nothing more reaches the disk.
    }

    void check(const Scenario& sc) {
        SCOPED_TRACE(sc.name);
        reset(sc);
        const State old_state = state();
        FaultFileSystem counter;
        ASSERT_EQ(run(sc, counter, [] {}), 0);
        std::map<Call, int> counts;
        for (Call k : {Call::Open, Call::Read, Call::Write, Call::Size, Call::Resize, Call::Sync,
                       Call::Lock, Call::Stat, Call::Remove, Call::Rename, Call::SyncDirectory}) {
            counts[k] = counter.count(k);
        }
        const State new_state = state();
        ASSERT_NE(old_state, new_state);
        ASSERT_GT(counts[Call::Write], 0);

        int runs = 0;
        for (const auto& [kind, count] : counts) {
            for (Mode mode : {Mode::Once, Mode::Crash, Mode::Cut}) {
                if (mode == Mode::Cut && kind != Call::Write) continue;
                for (int n = 1; n <= count; ++n) {
                    reset(sc);
                    FaultFileSystem fault;
                    int c = run(sc, fault, [&] { fault.fail(kind, n, mode); });
                    State after = state();
                    ++runs;
                    SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) +
                                 " number " + std::to_string(n) + " mode " +
                                 std::to_string(static_cast<int>(mode)) + " code " +
                                 std::to_string(c) + ": " + describe(after));
                    EXPECT_TRUE(after == old_state || after == new_state);
                    if (mode == Mode::Once) {
                        // A reported failure changed nothing; a success did all of it.
                        EXPECT_EQ(after, c == 0 ? new_state : old_state);
                    }
                }
            }
        }
        EXPECT_GT(runs, 10);
    }

    bool current_keyed = true;
};

const Scenario kScenarios[] = {
    {"keyed put", true,
     [](StoreTest& t) {
         t.make_keyed(
             {StoreTest::event(30, "c"), StoreTest::event(10, "a"), StoreTest::event(20, "b")});
     },
     true, [](File& f) { f.put(); }},
    {"keyed add", true,
     [](StoreTest& t) {
         t.make_keyed(
             {StoreTest::event(30, "c"), StoreTest::event(10, "a"), StoreTest::event(20, "b")});
     },
     true, [](File& f) { f.add(); }},
    {"keyed erase", true,
     [](StoreTest& t) {
         t.make_keyed(
             {StoreTest::event(30, "c"), StoreTest::event(10, "a"), StoreTest::event(20, "b")});
     },
     true, [](File& f) { f.erase(); }},
#ifndef _WIN32
    // The paged key's own changes: the same logic on every platform, and a thousand records per
    // run take minutes under Wine, so only the native builds run them.
    {"keyed add to a full page, which splits and which the records grow into", true,
     [](StoreTest& t) { make_paged(t, 1021); }, true, [](File& f) { f.add(); }},
    {"keyed put that moves a record to another page", true,
     [](StoreTest& t) { make_paged(t, 1022); }, true, [](File& f) { f.put(); }},
    {"keyed erase of the last record of a paged key", true,
     [](StoreTest& t) { make_paged(t, 1022); }, true, [](File& f) { f.erase(); }, 0},
    // Over a megabyte of later records: they move in two pieces, each saved in the journal.
    {"keyed erase of an early record, the later ones moving in pieces", true,
     [](StoreTest& t) { make_paged(t, 8100); }, true, [](File& f) { f.erase(); }},
#endif
    {"keyed add to an agenda of the earlier version", true, copy_version_1, true,
     [](File& f) { f.add(); }},
    {"keyed erase of the earlier version's last record", true, copy_version_1, true,
     [](File& f) { f.erase(); }, 0},
    {"keyed create over a full file", true,
     [](StoreTest& t) {
         t.make_keyed({StoreTest::event(30, "c"), StoreTest::event(10, "a")});
     },
     false, [](File& f) { f.create(); }},
    {"keyed create of a new file", true, [](StoreTest&) {}, false, [](File& f) { f.create(); }},
    {"plain put", false,
     [](StoreTest& t) {
         t.make_plain({StoreTest::settings(1, 2), StoreTest::settings(3, 4)});
     },
     true, [](File& f) { f.put(); }},
    {"plain add", false,
     [](StoreTest& t) {
         t.make_plain({StoreTest::settings(1, 2), StoreTest::settings(3, 4)});
     },
     true, [](File& f) { f.add(); }},
    {"plain erase", false,
     [](StoreTest& t) {
         t.make_plain(
             {StoreTest::settings(1, 2), StoreTest::settings(3, 4), StoreTest::settings(5, 6)});
     },
     true, [](File& f) { f.erase(); }},
};

// One test per scenario: each runs every cut of its own, so the paged ones, which take the
// longest, run beside the others and each stays within the test's time limit on a slow machine.
class StoreCrashScenarioTest : public StoreCrashTest,
                               public ::testing::WithParamInterface<std::size_t> {};

TEST_P(StoreCrashScenarioTest, EndsInTheOldOrTheNewState) { check(kScenarios[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(EveryScenario, StoreCrashScenarioTest,
                         ::testing::Range<std::size_t>(0, std::size(kScenarios)));

// Records staged in lots, then landed in one change: cut anywhere, none of them or all.
template <class R>
void stage_in_two_lots(File& f, const std::vector<R>& records) {
    std::vector<std::byte> lot;
    for (std::size_t i = 0; i < records.size(); ++i) {
        lot.insert(lot.end(), records[i].bytes.begin(), records[i].bytes.end());
        if (i == 0 || i + 1 == records.size()) {
            f.stage(lot);
            lot.clear();
        }
    }
    f.land();
}

TEST_F(StoreCrashTest, StagedRecordsLandWholeOrNotAtAll) {
    const Scenario staged[] = {
        {"keyed stage and land", true,
         [](StoreTest& t) {
             t.make_keyed(
                 {StoreTest::event(30, "c"), StoreTest::event(10, "a"), StoreTest::event(20, "b")});
         },
         true,
         [](File& f) {
             stage_in_two_lots(
                 f, std::vector<Event>{StoreTest::event(25, "x"), StoreTest::event(10, "y"),
                                       StoreTest::event(5, "z")});
         }},
        {"plain stage and land", false,
         [](StoreTest& t) {
             t.make_plain({StoreTest::settings(1, 2), StoreTest::settings(3, 4)});
         },
         true,
         [](File& f) {
             stage_in_two_lots(
                 f, std::vector<Settings>{StoreTest::settings(5, 6), StoreTest::settings(7, 8),
                                          StoreTest::settings(9, 10)});
         }},
    };
    for (const auto& sc : staged) check(sc);
}

TEST_F(StoreCrashTest, BuildCutAnywhereLeavesAKeyToRebuildOrARebuiltOne) {
    const Scenario build = {"build", true,
                            [](StoreTest& t) {
                                t.make_keyed({StoreTest::event(30, "c"), StoreTest::event(10, "a"),
                                              StoreTest::event(20, "b")});
                                // Damage the key: cut the file's last byte.
                                auto p = t.dir / "EPHEMERI.rpl";
                                std::filesystem::resize_file(p, std::filesystem::file_size(p) - 1);
                            },
                            false, [](File& f) { f.build(); }};
    // state() rebuilds a 46 it meets, so old and new read the same; what matters is that every
    // cut leaves either the damaged key (46) or a good one, and the records untouched.
    SCOPED_TRACE(build.name);
    reset(build);
    FaultFileSystem counter;
    ASSERT_EQ(run(build, counter, [] {}), 0);
    const int writes = counter.count(Call::Write);
    const int syncs = counter.count(Call::Sync);
    ASSERT_GT(writes, 0);
    for (Call kind : {Call::Write, Call::Sync}) {
        for (Mode mode : {Mode::Once, Mode::Crash, Mode::Cut}) {
            for (int n = 1; n <= (kind == Call::Write ? writes : syncs); ++n) {
                reset(build);
                FaultFileSystem fault;
                int c = run(build, fault, [&] { fault.fail(kind, n, mode); });
                rt::store::Store fresh(dir.path());
                Event buf;
                File f(fresh, keyed_layout(), buf.span());
                f.open(0x42);
                const int open_code = fresh.error_code();
                EXPECT_TRUE(open_code == 0 || open_code == rt::store::kKeyMustBeRebuilt)
                    << open_code;
                if (mode == Mode::Once && c != 0) {
                    EXPECT_EQ(open_code, 46);
                }
                if (c == 0) {
                    EXPECT_EQ(open_code, 0);
                }
                State s = state();
                EXPECT_EQ(s.records, (std::vector<std::string>{"30 c", "10 a", "20 b"}));
            }
        }
    }
}

}  // namespace
}  // namespace storetest
