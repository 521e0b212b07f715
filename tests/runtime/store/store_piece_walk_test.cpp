// A walk in record order a piece at a time (next_piece, take): the same records as a walk record
// by record, in place, with the buffer filled only for a record taken; a record that cannot be
// read is told and passed over as next() does.

#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_file_system.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::Order;

class StorePieceWalkTest : public StoreTest {
protected:
    // Enough records for several pieces of a megabyte.
    static std::vector<Event> many(std::uint32_t n) {
        std::vector<Event> events;
        for (std::uint32_t i = 0; i < n; ++i) {
            events.push_back(event(static_cast<std::int32_t>((i * 7919) % n), std::to_string(i)));
        }
        return events;
    }
    static std::string comment_at(const File::Piece& p, std::uint32_t i) {
        Event e;
        const std::size_t len = e.bytes.size();
        std::copy_n(p.records.begin() + static_cast<std::ptrdiff_t>(i * len), len, e.bytes.begin());
        return e.comment();
    }
};

TEST_F(StorePieceWalkTest, PiecesHandEveryRecordInRecordOrderAndTakeFillsTheBuffer) {
    const auto events = many(20000);
    {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        write_at_once(f, events);
    }
    Event buf;
    buf = event(1, "untouched");
    File f(store, keyed_layout(), buf.span());
    f.open(0x22);
    ASSERT_EQ(code(), 0);
    f.set(Order::Record);
    std::vector<std::string> seen;
    std::uint32_t expected_first = 1;
    int pieces = 0;
    while (!f.eof()) {
        const File::Piece p = f.next_piece();
        ASSERT_EQ(code(), 0);
        ASSERT_EQ(p.first, expected_first);
        ASSERT_GT(p.count, 0u);
        ASSERT_EQ(p.records.size(), std::size_t{p.count} * buf.bytes.size());
        ++pieces;
        // Handed in place: the buffer is left alone and no record is current.
        EXPECT_EQ(buf.comment(), "untouched");
        EXPECT_EQ(f.current_record(), 0);
        for (std::uint32_t i = 0; i < p.count; ++i) seen.push_back(comment_at(p, i));
        // A record of the piece taken comes whole into the buffer and is current.
        const std::uint32_t mid = p.first + p.count / 2;
        f.take(static_cast<std::int32_t>(mid));
        ASSERT_EQ(code(), 0);
        EXPECT_EQ(f.current_record(), static_cast<std::int32_t>(mid));
        EXPECT_EQ(buf.comment(), events[mid - 1].comment());
        buf = event(1, "untouched");
        expected_first = p.first + p.count;
    }
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(seen, comments(events));
}

TEST_F(StorePieceWalkTest, ARecordTakenIsTheOnePut) {
    make_keyed({event(30, "c"), event(10, "a"), event(20, "b")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    f.set();
    const File::Piece p = f.next_piece();
    ASSERT_EQ(p.count, 3u);
    // Nothing taken: nothing to change.
    f.put();
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
    f.take(2);
    buf.set(15, "u", "a changed");
    f.put();
    ASSERT_EQ(code(), 0);
    f.close();
    f.open(0x42);
    EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"c", "a changed", "b"}));
    EXPECT_EQ(comments(walk(f, buf, Order::Key)),
              (std::vector<std::string>{"a changed", "b", "c"}));
}

TEST_F(StorePieceWalkTest, WhatCannotBeTakenOrWalkedSo) {
    make_keyed({event(30, "c"), event(10, "a")});
    Event buf;
    buf = event(1, "untouched");
    File f(store, keyed_layout(), buf.span());
    (void)f.next_piece();
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
    f.open(0x40);
    struct Case {
        const char* what;
        std::int32_t record;
    };
    // Before any piece, and outside the piece handed.
    f.take(1);
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
    const File::Piece p = f.next_piece();
    ASSERT_EQ(p.count, 2u);
    for (const Case& c : {Case{"no such record", 3}, Case{"none", 0}, Case{"negative", -1}}) {
        SCOPED_TRACE(c.what);
        f.take(c.record);
        EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
        EXPECT_EQ(buf.comment(), "untouched");
    }
    EXPECT_TRUE(f.eof());
    (void)f.next_piece();
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
    f.set(Order::Key);
    ASSERT_EQ(code(), 0);
    (void)f.next_piece();
    EXPECT_EQ(code(), rt::store::kInvalidFunction);
}

// The same failing reads give the same records and the same failures, walked a record or a
// piece at a time: a piece that cannot be read whole is read one record at a time.
TEST_F(StorePieceWalkTest, FailingReadsCostWhatTheyCostARecordByRecordWalk) {
    make_keyed({event(30, "c"), event(10, "a"), event(20, "b"), event(40, "d")});
    for (int nth = 1; nth <= 9; ++nth) {
        for (int second = 0; second <= 2; ++second) {
            SCOPED_TRACE("read " + std::to_string(nth) + " and " + std::to_string(nth + second));
            auto walk_with = [&](bool by_piece) {
                auto fault = std::make_shared<FaultFileSystem>();
                rt::store::Store s(dir.path(), fault);
                Event buf;
                File f(s, keyed_layout(), buf.span());
                f.open(0x22);
                EXPECT_EQ(s.error_code(), 0);
                f.set();
                fault->fail(FaultFileSystem::Call::Read, nth);
                if (second > 0) fault->fail(FaultFileSystem::Call::Read, nth + second);
                std::vector<std::string> seen;
                for (int steps = 0; steps < 10; ++steps) {
                    s.set_error(0);
                    if (f.eof()) {
                        if (s.error_code() != 0)
                            seen.push_back("eof " + std::to_string(s.error_code()));
                        break;
                    }
                    if (!by_piece) {
                        f.next();
                        seen.push_back(s.error_code() == 0 ? buf.comment()
                                                           : std::to_string(s.error_code()));
                        continue;
                    }
                    const File::Piece p = f.next_piece();
                    if (s.error_code() != 0) {
                        seen.push_back(std::to_string(s.error_code()));
                        continue;
                    }
                    for (std::uint32_t i = 0; i < p.count; ++i) seen.push_back(comment_at(p, i));
                }
                return seen;
            };
            EXPECT_EQ(walk_with(true), walk_with(false));
        }
    }
}

}  // namespace
}  // namespace storetest
