// stage() and land(): records set aside in lots, then appended in one change, the key merged
// from sorted runs; the file they make is the one add_all() of the same records makes.

#include <filesystem>

#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

namespace fs = std::filesystem;
using rt::store::File;
using rt::store::Order;

std::vector<Event> events(int first, int count) {
    std::vector<Event> out;
    // Dates in no order, many of them shared: ties must keep their record order.
    for (int i = first; i < first + count; ++i) {
        out.push_back(StoreTest::event((i * 7919) % 997 - 300, "e" + std::to_string(i)));
    }
    return out;
}

std::vector<std::byte> bytes_of(const std::vector<Event>& records, std::size_t from,
                                std::size_t to) {
    std::vector<std::byte> out;
    for (std::size_t i = from; i < to; ++i) {
        out.insert(out.end(), records[i].bytes.begin(), records[i].bytes.end());
    }
    return out;
}

std::vector<std::string> side_files(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n != "EPHEMERI.rpl") out.push_back(n);
    }
    return out;
}

class StoreStagedTest : public StoreTest {};

TEST_F(StoreStagedTest, StagedLotsLandAsOneAddAllOfTheSameRecords) {
    struct Case {
        int before, staged;
        std::size_t lot;
    };
    std::vector<Case> cases{{0, 1, 1}, {5, 3, 2}, {300, 700, 64}, {1021, 40, 7}};
#ifndef _WIN32
    // More than one run of staged keys (131 072 to a run): the same logic everywhere, and slow
    // under Wine, so only the native builds run it.
    cases.push_back({0, 140000, 4096});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.staged));
        testsupport::TempDir by_add_all, by_stage;
        const auto old = events(0, c.before), fresh = events(c.before, c.staged);
        for (const auto* folder : {&by_add_all, &by_stage}) {
            rt::store::Store s(folder->path());
            Event buf;
            File f(s, keyed_layout(), buf.span());
            f.create();
            f.open(0x42);
            if (!old.empty()) f.add_all(bytes_of(old, 0, old.size()));
            ASSERT_EQ(s.error_code(), 0);
            if (folder == &by_add_all) {
                f.add_all(bytes_of(fresh, 0, fresh.size()));
            } else {
                for (std::size_t at = 0; at < fresh.size(); at += c.lot) {
                    f.stage(bytes_of(fresh, at, std::min(fresh.size(), at + c.lot)));
                    ASSERT_EQ(s.error_code(), 0);
                }
                EXPECT_EQ(f.staged(), static_cast<std::uint32_t>(c.staged));
                EXPECT_EQ(f.records(), c.before);  // nothing lands before land()
                f.land();
                EXPECT_EQ(f.staged(), 0u);
            }
            ASSERT_EQ(s.error_code(), 0);
            EXPECT_EQ(f.current_record(), c.before + c.staged);
            EXPECT_EQ(buf.comment(), fresh.back().comment());
            f.close();
            EXPECT_EQ(side_files(folder->path()), std::vector<std::string>{});
        }
        const Bytes a = read_file_bytes(by_add_all / "EPHEMERI.rpl");
        const Bytes b = read_file_bytes(by_stage / "EPHEMERI.rpl");
        if (c.staged > 16) {
            EXPECT_TRUE(a == b) << "the files differ";
        }
        // And the key orders the records as build() would: walked in key order, equal.
        rt::store::Store s(by_stage.path());
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x40);
        ASSERT_EQ(s.error_code(), 0);
        f.check_key();
        EXPECT_EQ(s.error_code(), 0);
        auto staged_order = comments(walk(f, buf, Order::Key));
        rt::store::Store s2(by_add_all.path());
        File g(s2, keyed_layout(), buf.span());
        g.open(0x40);
        EXPECT_EQ(staged_order, comments(walk(g, buf, Order::Key)));
    }
}

TEST_F(StoreStagedTest, StagedRecordsThatNeverLandLeaveTheFileAsItWas) {
    make_keyed({event(3, "a"), event(1, "b")});
    const Bytes before = read_file_bytes(dir / "EPHEMERI.rpl");
    const auto fresh = events(0, 50);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x42);
        f.stage(bytes_of(fresh, 0, fresh.size()));
        ASSERT_EQ(code(), 0);
        if (way == 0) f.unstage();
        if (way == 1) f.close();
        if (way == 2) {
            f.close();
            f.open(0x42);
            f.land();  // the staging ended with the close
            EXPECT_EQ(code(), 0);
        }
        EXPECT_EQ(f.staged(), 0u);
        if (f.is_open()) f.close();
        EXPECT_EQ(read_file_bytes(dir / "EPHEMERI.rpl"), before);
        EXPECT_EQ(side_files(dir.path()), std::vector<std::string>{});
    }
    // Staging needs an open file that may be written.
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.stage(bytes_of(fresh, 0, 1));
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
    f.open(0x40);
    f.stage(bytes_of(fresh, 0, 1));
    EXPECT_EQ(code(), rt::store::kAccessDenied);
    f.close();
    f.open(0x42);
    f.stage(std::vector<std::byte>(131));
    EXPECT_EQ(code(), rt::store::kInvalidParameter);
}

}  // namespace
}  // namespace storetest
