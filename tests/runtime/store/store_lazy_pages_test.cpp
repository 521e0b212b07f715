// The pages of a paged key are checked by what reads them, not all at open: a walk in record
// order reads none and goes on over damaged pages; a change, key order and check_key() find the
// damage in what they read, give 46, write nothing, and leave the open as one made despite a
// damaged key (record order only, no change) until build().

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
using rt::store::Order;
namespace format = rt::store::format;
namespace pages = rt::store::pages;
using Bytes = std::vector<std::byte>;

constexpr std::uint32_t kEvents = 3000;  // three pages

class StoreLazyPagesTest : public StoreTest {
protected:
    std::filesystem::path agenda() const { return dir / "EPHEMERI.rpl"; }
    Bytes bytes() const {
        std::ifstream in(agenda(), std::ios::binary);
        std::vector<char> c{std::istreambuf_iterator<char>(in), {}};
        Bytes b(c.size());
        std::memcpy(b.data(), c.data(), c.size());
        return b;
    }
    void write(const Bytes& b) const {
        std::ofstream out(agenda(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Where slot s of the key lies (no gap after a key laid out in one change).
    static std::size_t page_at(const Bytes& b, std::uint32_t s) {
        const std::size_t header = format::get_u32(b, 12);
        return header + std::size_t{132} * kEvents + std::size_t{pages::kPageSize} * s;
    }
    void make() {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        std::vector<Event> events;
        for (std::uint32_t i = 0; i < kEvents; ++i) {
            events.push_back(event(static_cast<std::int32_t>((i * 7919) % kEvents), "e"));
        }
        write_at_once(f, events);
    }
};

TEST_F(StoreLazyPagesTest, AWalkInRecordOrderReadsNoPage) {
    make();
    Bytes b = bytes();
    // Every page garbled, the directory sound.
    for (std::uint32_t s = 0; s < 3; ++s) {
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(page_at(b, s)), pages::kPageSize,
                    std::byte{0x5A});
    }
    write(b);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x40);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(walk(f, buf).size(), kEvents);
    EXPECT_EQ(code(), 0);
    f.set(Order::Record);
    std::uint32_t handed = 0;
    while (!f.eof()) handed += f.next_piece().count;
    EXPECT_EQ(handed, kEvents);
    // Whatever reads the key finds it damaged.
    f.check_key();
    EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
}

TEST_F(StoreLazyPagesTest, WhatReadsADamagedPageGives46AndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(File&, Event&)> op;
    };
    const Case cases[] = {
        {"an event added (its place is looked for through the pages)",
         [](File& f, Event& buf) {
             buf = event(1500, "new");
             f.add();
         }},
        {"a date changed",
         [](File& f, Event& buf) {
             f.get(1);
             buf.set(2999, "u", "moved");
             f.put();
         }},
        {"the last event erased",
         [](File& f, Event&) {
             f.get(static_cast<std::int32_t>(kEvents));
             f.erase();
         }},
        {"key order", [](File& f, Event&) { f.set(Order::Key); }},
        {"check_key", [](File& f, Event&) { f.check_key(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        Bytes b = bytes();
        // Every page's checksum broken: whichever page the operation reads is found.
        for (std::uint32_t s = 0; s < 3; ++s) b[page_at(b, s) + 8] ^= std::byte{1};
        write(b);
        {
            Event buf;
            File f(store, keyed_layout(), buf.span());
            f.open(0x42);
            ASSERT_EQ(code(), 0);
            c.op(f, buf);
            EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
            // From then on, as an open made despite a damaged key: no change.
            f.get(1);
            ASSERT_EQ(code(), 0);
            f.put();
            EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
            EXPECT_EQ(walk(f, buf).size(), kEvents);
        }
        EXPECT_EQ(bytes(), b);
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.build();
        ASSERT_EQ(code(), 0);
        f.open(0x40);
        f.check_key();
        EXPECT_EQ(code(), 0);
        f.close();
        std::filesystem::remove(agenda());
    }
}

}  // namespace
}  // namespace storetest
