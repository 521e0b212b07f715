// The paged key through long runs of changes on agendas of several pages: pages that fill and
// split, empty and merge or even out, move to the end when the records grow into them and back
// into the gap when the records shrink. After each change the key must still be a sound key of
// the records (the checks of open and check_key()) and list them in key order.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
using rt::store::Order;
namespace pages = rt::store::pages;

// The paged key's logic is the same on every platform; its long runs of changes on thousands of
// events take minutes under Wine, so the Windows build leaves those to the native ones.
#ifdef _WIN32
#define LONG_RUN_ONLY_NATIVE() \
    GTEST_SKIP() << "the paged key's long runs are left to the native builds"
#else
#define LONG_RUN_ONLY_NATIVE() (void)0
#endif

class StorePagedKeyTest : public StoreTest {
protected:
    struct Model {
        std::vector<std::pair<std::int32_t, std::string>> records;  // record order
        std::vector<std::string> key_order() const {
            std::vector<std::size_t> idx(records.size());
            for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
            std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
                return records[a].first < records[b].first;
            });
            std::vector<std::string> out;
            for (std::size_t i : idx) out.push_back(records[i].second);
            return out;
        }
    };

    std::filesystem::path agenda() const { return dir / "EPHEMERI.rpl"; }

    // The agenda written in one change: its key laid out anew, pages evenly full.
    void start(File& f, Model& m, std::uint32_t count, std::mt19937& gen) {
        std::vector<Event> events;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto date = static_cast<std::int32_t>(gen() % 5000);
            const std::string name = "e" + std::to_string(next_name_++);
            events.push_back(event(date, name));
            m.records.emplace_back(date, name);
        }
        write_at_once(f, events);
    }

    std::uint32_t key_pages_now() {
        std::ifstream in(agenda(), std::ios::binary);
        std::vector<char> head(64);
        in.read(head.data(), 64);
        std::vector<std::byte> b(64);
        std::memcpy(b.data(), head.data(), 64);
        const std::uint32_t area = rt::store::format::get_u32(b, 28);
        return static_cast<std::uint32_t>((area - pages::kDirectoryOverhead) /
                                          (pages::kPageSize + 4));
    }

    // The file as a fresh open sees it: sound at open, its key in order, the records as modelled.
    void expect_sound(const Model& m) {
        Event buf;
        File g(store, keyed_layout(), buf.span());
        g.open(0x40);
        ASSERT_EQ(code(), 0);
        g.check_key();
        ASSERT_EQ(code(), 0);
        EXPECT_EQ(comments(walk(g, buf, Order::Key)), m.key_order());
        std::vector<std::string> in_record_order;
        for (const auto& r : m.records) in_record_order.push_back(r.second);
        EXPECT_EQ(comments(walk(g, buf)), in_record_order);
    }

    std::uint32_t next_name_ = 0;
};

TEST_F(StorePagedKeyTest, LongRunsOfChangesKeepASoundKeyInOrder) {
    LONG_RUN_ONLY_NATIVE();
    struct Run {
        const char* what;
        std::uint32_t start;
        int changes;
        int add, erase_last, erase_any, put;  // weights
        std::int32_t put_low, put_high;       // where put() sends a record's date
    };
    const Run runs[] = {
        // Grows from three full pages: pages split, the records grow into the key's first pages.
        {"adding", 3 * pages::kCapacity, 400, 8, 1, 0, 1, 0, 5000},
        // Shrinks from its end: pages too empty even out or merge, the gap takes pages back.
        {"erasing the last events", 1100, 900, 1, 8, 0, 1, 0, 5000},
        // Dates moved to the far end: the first pages drain, the last ones split.
        {"moving dates", 2 * pages::kCapacity, 400, 1, 1, 0, 8, 4900, 5000},
        // Erases anywhere (the key laid out anew) between the changes of single pages.
        {"all kinds", 3 * pages::kCapacity, 300, 4, 3, 1, 3, 0, 5000},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove(agenda());
        std::mt19937 gen(1234);
        Model m;
        Event buf;
        File f(store, keyed_layout(), buf.span());
        start(f, m, r.start, gen);
        const std::uint32_t pages_at_start = key_pages_now();
        std::uint32_t fewest = pages_at_start, most = pages_at_start;
        const int total = r.add + r.erase_last + r.erase_any + r.put;
        for (int i = 0; i < r.changes; ++i) {
            const int pick = static_cast<int>(gen() % static_cast<unsigned>(total));
            const auto n = static_cast<std::int32_t>(m.records.size());
            if (pick < r.add || n < 2) {
                const auto date = static_cast<std::int32_t>(gen() % 5000);
                const std::string name = "e" + std::to_string(next_name_++);
                buf = event(date, name);
                f.add();
                ASSERT_EQ(code(), 0) << i;
                m.records.emplace_back(date, name);
            } else if (pick < r.add + r.erase_last + r.erase_any) {
                const bool last = pick < r.add + r.erase_last;
                const std::int32_t which =
                    last ? n : 1 + static_cast<std::int32_t>(gen() % static_cast<unsigned>(n));
                f.get(which);
                ASSERT_EQ(code(), 0) << i;
                f.erase();
                ASSERT_EQ(code(), 0) << i;
                m.records.erase(m.records.begin() + (which - 1));
            } else {
                const std::int32_t which =
                    1 + static_cast<std::int32_t>(gen() % static_cast<unsigned>(n));
                const auto date =
                    r.put_low + static_cast<std::int32_t>(
                                    gen() % static_cast<unsigned>(r.put_high - r.put_low));
                f.get(which);
                ASSERT_EQ(code(), 0) << i;
                const std::string name = m.records[static_cast<std::size_t>(which - 1)].second;
                buf = event(date, name);
                f.put();
                ASSERT_EQ(code(), 0) << i;
                m.records[static_cast<std::size_t>(which - 1)].first = date;
            }
            const std::uint32_t now = key_pages_now();
            fewest = std::min(fewest, now);
            most = std::max(most, now);
            if (i % 50 == 49) {
                SCOPED_TRACE("after change " + std::to_string(i));
                expect_sound(m);
            }
        }
        expect_sound(m);
        // The run did what it is for: the key changed its number of pages on the way.
        EXPECT_NE(fewest, most);
        // The file holds the key it claims, and no more than four pages for each page's worth.
        EXPECT_LE(key_pages_now(), m.records.size() / pages::kMinFill + 1);
    }
}

TEST_F(StorePagedKeyTest, TheOnlyEventOfAnAgenda) {
    // Its page empties and comes back within one change, or leaves the key.
    Model m;
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.create();
    f.open(0x42);
    buf = event(10, "seul");
    f.add();
    ASSERT_EQ(code(), 0);
    m.records.emplace_back(10, "seul");
    f.get(1);
    buf = event(20, "seul");
    f.put();  // out of the only page and back in
    ASSERT_EQ(code(), 0);
    m.records[0].first = 20;
    expect_sound(m);
    f.get(1);
    f.erase();
    ASSERT_EQ(code(), 0);
    m.records.clear();
    expect_sound(m);
    EXPECT_EQ(std::filesystem::file_size(agenda()), 175u);  // the empty agenda's size again
    buf = event(5, "revenu");
    f.add();
    ASSERT_EQ(code(), 0);
    m.records.emplace_back(5, "revenu");
    expect_sound(m);
}

TEST_F(StorePagedKeyTest, APageTooEmptyTakesEntriesFromAFullNeighbour) {
    LONG_RUN_ONLY_NATIVE();
    // Two full pages: the late dates in the first records, the early ones in the last records,
    // so that erasing the last record always drains the first page while the second stays full.
    Model m;
    Event buf;
    File f(store, keyed_layout(), buf.span());
    std::vector<Event> events;
    for (std::uint32_t i = 0; i < 2 * pages::kCapacity; ++i) {
        const auto date = static_cast<std::int32_t>(i < pages::kCapacity ? 5000 + i : i);
        const std::string name = "e" + std::to_string(i);
        events.push_back(event(date, name));
        m.records.emplace_back(date, name);
    }
    write_at_once(f, events);
    ASSERT_EQ(key_pages_now(), 2u);
    // Past 1021 - 255 erasures the first page would be too empty; it cannot merge with a full
    // one, so the two even out, and again later.
    for (std::uint32_t i = 0; i < pages::kCapacity - pages::kMinFill + 200; ++i) {
        f.get(static_cast<std::int32_t>(m.records.size()));
        f.erase();
        ASSERT_EQ(code(), 0) << i;
        m.records.pop_back();
        ASSERT_EQ(key_pages_now(), 2u) << i;
    }
    expect_sound(m);
}

TEST_F(StorePagedKeyTest, OneEventAddedToALargeAgendaRewritesOnlyAFewPages) {
    LONG_RUN_ONLY_NATIVE();
    std::mt19937 gen(99);
    Model m;
    Event buf;
    File f(store, keyed_layout(), buf.span());
    start(f, m, 20000, gen);
    const auto before = std::filesystem::file_size(agenda());
    const std::string old = testsupport::read_whole_file(agenda());
    buf = event(2500, "new");
    f.add();
    ASSERT_EQ(code(), 0);
    m.records.emplace_back(2500, "new");
    const std::string now = testsupport::read_whole_file(agenda());
    // Bytes that differ, in whole pages: the new record, the header, the page it went into, the
    // one the records grew into (moved to the end) and the directory. The twenty pages of this
    // key are not all rewritten.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(old.size(), now.size()); ++i)
        differing += old[i] != now[i];
    EXPECT_LT(differing, 6 * pages::kPageSize);
    EXPECT_GT(now.size(), before);
    expect_sound(m);
}

}  // namespace
}  // namespace storetest
