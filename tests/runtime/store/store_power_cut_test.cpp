// A power cut anywhere in a write leaves the old state or the new one; one after a write that
// said it succeeded leaves the new one. Unlike a crash, a power cut also loses whatever had not
// been synced: each file's writes and size changes since its last sync, the folder's entries
// since its last sync, and of a sync that the cut strikes (or that fails) only a first part may
// have landed.
// So every sync the store makes is needed here: leave one out and some run below fails.

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

#include "runtime/store/store_fixture.h"
#include "runtime/store/store_scenario.h"
#include "support/fault_file_system.h"
#include "support/process.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using Call = FaultFileSystem::Call;
namespace fs = std::filesystem;

void three_events(StoreTest& t) {
    t.make_keyed({StoreTest::event(30, "c"), StoreTest::event(10, "a"), StoreTest::event(20, "b")});
}
void three_settings(StoreTest& t) {
    t.make_plain({StoreTest::settings(1, 2), StoreTest::settings(3, 4), StoreTest::settings(5, 6)});
}

// A put that died half-way through writing the record: the journal lies beside the file.
void a_put_cut_short(StoreTest& t) {
    three_settings(t);
    auto fault = std::make_shared<FaultFileSystem>();
    rt::store::Store s(t.dir.path(), fault);
    Settings buf;
    File f(s, plain_layout(), buf.span());
    f.open(0x42);
    f.get(2);
    buf.set(777777, 888888);
    // The journal's own write, then the header, then the record: cut the record.
    fault->fail(Call::Write, 3, FaultFileSystem::Mode::Cut);
    f.put();
}

const Scenario kScenarios[] = {
    {"keyed put", true, three_events, true, [](File& f) { f.put(); }},
    {"keyed add", true, three_events, true, [](File& f) { f.add(); }},
    {"keyed erase", true, three_events, true, [](File& f) { f.erase(); }},
    {"keyed create over a full file", true, three_events, false, [](File& f) { f.create(); }},
    {"keyed create of a new file", true, [](StoreTest&) {}, false, [](File& f) { f.create(); }},
    {"plain put", false, three_settings, true, [](File& f) { f.put(); }},
    {"plain add", false, three_settings, true, [](File& f) { f.add(); }},
    {"plain erase", false, three_settings, true, [](File& f) { f.erase(); }},
    {"plain create over a full file", false, three_settings, false, [](File& f) { f.create(); }},
    {"rolling back a cut put", false, a_put_cut_short, false, [](File& f) { f.open(0x42); }},
#ifndef _WIN32
    // Over a megabyte of later records, moving in two pieces (a thousand records per run take
    // minutes under Wine: only the native builds run it).
    {"keyed erase of an early record, the later ones moving in pieces", true,
     [](StoreTest& t) { make_paged(t, 8100); }, true, [](File& f) { f.erase(); }},
#endif
};

class StorePowerCutTest : public StoreTest {
protected:
    State state(bool keyed) {
        rt::store::Store fresh(dir.path());
        State s;
        Event ebuf;
        Settings sbuf;
        File f(fresh, keyed ? keyed_layout() : plain_layout(), keyed ? ebuf.span() : sbuf.span());
        f.open(0x42);
        s.open_code = fresh.error_code();
        if (!f.is_open()) return s;
        if (keyed) {
            for (const auto& e : walk(f, ebuf)) {
                s.records.push_back(std::to_string(e.date()) + " " + e.comment());
            }
        } else {
            for (const auto& r : walk(f, sbuf)) {
                s.records.push_back(std::to_string(r.interval()) + " " + std::to_string(r.start()));
            }
        }
        return s;
    }

    void reset(const Scenario& sc) {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        sc.setup(*this);
    }

    // Runs the scenario on a fault layer that tracks the folder; gives the operation's code.
    // The store and the file are gone when this returns, so the folder may be rewritten.
    int run(const Scenario& sc, FaultFileSystem& fault, const std::function<void()>& arm) {
        fault.track_durability(dir.path());
        auto shared = std::shared_ptr<FaultFileSystem>(&fault, [](FaultFileSystem*) {});
        rt::store::Store s(dir.path(), shared);
        Event ebuf;
        Settings sbuf;
        File f(s, sc.keyed ? keyed_layout() : plain_layout(), sc.keyed ? ebuf.span() : sbuf.span());
        if (sc.opens) {
            f.open(0x42);
            EXPECT_EQ(s.error_code(), 0);
            f.get(2);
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
    }

    void check(const Scenario& sc) {
        SCOPED_TRACE(sc.name);
        reset(sc);
        // What a reader makes of the setup, which for a cut write is its rollback.
        const State old_state = state(sc.keyed);
        reset(sc);
        FaultFileSystem counter;
        ASSERT_EQ(run(sc, counter, [] {}), 0);
        std::map<Call, int> counts;
        for (Call k :
             {Call::Open, Call::Read, Call::Write, Call::Size, Call::Resize, Call::Sync, Call::Lock,
              Call::Unlock, Call::Stat, Call::Remove, Call::Rename, Call::SyncDirectory}) {
            counts[k] = counter.count(k);
        }
        const State new_state = state(sc.keyed);

        // The cut comes after the operation said it was done: that must have been durable.
        reset(sc);
        {
            FaultFileSystem fault;
            ASSERT_EQ(run(sc, fault, [] {}), 0);
            fault.restore_after_power_cut();
            State after = state(sc.keyed);
            EXPECT_EQ(after, new_state) << "after a success: " << describe(after);
        }

        // A sync that fails half-way: the store goes its own way with the failure (a failed
        // change rolls back, and that must be durable too), then the power goes.
        for (Call kind : {Call::Sync, Call::SyncDirectory}) {
            for (int n = 1; n <= counts[kind]; ++n) {
                for (std::size_t persisted = 0; persisted <= 4; ++persisted) {
                    reset(sc);
                    FaultFileSystem fault;
                    const int c = run(sc, fault, [&] { fault.fail_sync(kind, n, persisted); });
                    fault.restore_after_power_cut();
                    const State after = state(sc.keyed);
                    EXPECT_TRUE(after == old_state || (c == 0 && after == new_state))
                        << "sync kind " << static_cast<int>(kind) << " number " << n
                        << " failed with " << persisted << " changes landed, code " << c << ": "
                        << describe(after) << "; old " << describe(old_state) << "; new "
                        << describe(new_state);
                }
            }
        }

        for (const auto& [kind, count] : counts) {
            const bool sync = kind == Call::Sync || kind == Call::SyncDirectory;
            for (int n = 1; n <= count; ++n) {
                for (std::size_t persisted = 0; persisted <= (sync ? 4u : 0u); ++persisted) {
                    reset(sc);
                    FaultFileSystem fault;
                    const int c = run(sc, fault, [&] { fault.power_cut(kind, n, persisted); });
                    fault.restore_after_power_cut();
                    const State after = state(sc.keyed);
                    EXPECT_TRUE(after == old_state || after == new_state)
                        << "cut at call kind " << static_cast<int>(kind) << " number " << n
                        << " with " << persisted << " changes landed, code " << c << ": "
                        << describe(after) << "; old " << describe(old_state) << "; new "
                        << describe(new_state);
                }
            }
        }
    }
};

// One test per scenario, as for the cuts of a single call: the paged scenarios run beside the
// others, each within the test's time limit.
class StorePowerCutScenarioTest : public StorePowerCutTest,
                                  public ::testing::WithParamInterface<std::size_t> {};

TEST_P(StorePowerCutScenarioTest, EndsInTheOldOrTheNewState) { check(kScenarios[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(EveryScenario, StorePowerCutScenarioTest,
                         ::testing::Range<std::size_t>(0, std::size(kScenarios)));

TEST_F(StorePowerCutTest, TheLayerLosesWhatWasNotSynced) {
    // The model itself, on a file of its own: written, synced, changed again, cut.
    const fs::path p = dir / "probe";
    for (bool folder_synced : {false, true}) {
        SCOPED_TRACE(folder_synced ? "entry synced" : "entry not synced");
        FaultFileSystem fault;
        fault.track_durability(dir.path());
        {
            rt::store::OpenOptions o;
            o.disposition = rt::store::OpenOptions::Disposition::CreateTruncate;
            o.write = true;
            o.sharing = false;
            auto h = fault.open(p, o);
            ASSERT_TRUE(h.ok());
            const std::byte one[] = {std::byte{1}, std::byte{1}};
            const std::byte two[] = {std::byte{2}};
            ASSERT_TRUE(h.value->write_at(0, one).ok());
            ASSERT_TRUE(h.value->sync().ok());
            if (folder_synced) {
                ASSERT_TRUE(fault.sync_directory(dir.path()).ok());
            }
            ASSERT_TRUE(h.value->write_at(0, two).ok());
            ASSERT_TRUE(h.value->resize(5).ok());
        }
        fault.restore_after_power_cut();
        if (!folder_synced) {
            EXPECT_FALSE(fs::exists(p));
        } else {
            EXPECT_EQ(testsupport::read_whole_file(p), std::string(2, '\x01'));
        }
    }
}

}  // namespace
}  // namespace storetest
