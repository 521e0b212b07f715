// The operations of both kinds and their codes, on real files.

#include <algorithm>
#include <filesystem>
#include <random>

#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
using rt::store::Order;

// The buffer is filled with 7 and 8 beforehand so that a failed read which cleared or overwrote it
// would show up in the last checks.
TEST_F(StoreTest, CreatedFileOpensEmpty) {
    Settings buf;
    buf.set(7, 8);
    File f(store, plain_layout(), buf.span());
    f.create();
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(f.is_open());  // create leaves it closed
    EXPECT_TRUE(std::filesystem::exists(dir / "RAPPELS.rpl"));
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    // On a file with no records the walk is over as soon as it starts: eof is true with code 0.
    // Being empty is not an error, whereas asking for record 1 is.
    f.set();
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(code(), 0);
    f.get(1);
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
    EXPECT_EQ(buf.interval(), 7);  // the failed read left the buffer alone
    EXPECT_EQ(buf.start(), 8);
    EXPECT_EQ(f.records(), 0);
}

// Covers both ways of not being open: never opened, and closed after a good open. Answering true
// matters to loops of the form while (!f.eof()), which would otherwise never end on a file that
// failed to open.
TEST_F(StoreTest, EofOnAFileNotOpenIsTrueAndLeaves37) {
    Settings buf;
    File f(store, plain_layout(), buf.span());
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
    EXPECT_EQ(store.error().text, "File Not Open");

    make_plain({settings(1, 2)});
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    f.close();
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
}

TEST_F(StoreTest, EofLeavesTheCodeAsItWas) {
    make_plain({settings(1, 2), settings(3, 4)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    f.get(9);
    ASSERT_EQ(code(), rt::store::kRecordNotAvailable);
    // A successful set brings the code back to 0, so the code checked at the end can only come
    // from the second failed get.
    f.set();
    ASSERT_EQ(code(), 0);
    f.get(9);
    // The failed get did not use up the walk either: both records are still to be read, so eof is
    // false while the code stays that of the get.
    EXPECT_FALSE(f.eof());
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
}

TEST_F(StoreTest, WalkReadsEveryRecordOnceInRecordOrder) {
    // Dates descending, so that key order would differ.
    make_keyed({event(300, "first"), event(200, "second"), event(100, "third")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x22);
    ASSERT_EQ(code(), 0);
    f.set();
    std::vector<std::string> seen;
    // Counts to three instead of looping until eof, so eof must be false before every read and a
    // walk that never ended could not hang the test.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(f.eof());
        f.next();
        ASSERT_EQ(code(), 0);
        seen.push_back(buf.comment());
        EXPECT_EQ(f.current_record(), i + 1);
    }
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    // Reading past the last record is refused and leaves the last record in the buffer, so a
    // caller must go by the code and not by what the buffer holds.
    f.next();
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
    EXPECT_EQ(buf.comment(), "third");
}

TEST_F(StoreTest, OpenOnAnOpenFileGives52AndKeepsModePositionAndCurrent) {
    make_plain({settings(1, 0), settings(2, 0), settings(3, 0)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x40);  // read only
    ASSERT_EQ(code(), 0);
    f.get(2);
    // The list includes 0x40, the mode already in use: even an identical second open is refused.
    for (int mode : {0x42, 0x22, 0x40, 0x12}) {
        f.open(static_cast<std::uint8_t>(mode));
        EXPECT_EQ(code(), rt::store::kFileAlreadyOpen);
        EXPECT_EQ(store.error().text, "File Already Open");
    }
    EXPECT_EQ(f.current_record(), 2);
    // Had one of the refused opens changed the mode to 0x42, this put would have gone through.
    f.put();  // still read-only
    EXPECT_EQ(code(), rt::store::kAccessDenied);
    f.next();
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(buf.interval(), 3);  // the position stayed after record 2
}

// Follows one File through its states: close needs it open, create and build need it closed, and a
// refused create or build leaves it open and usable.
TEST_F(StoreTest, CloseAndCreateAndBuildAnswerForTheOpenState) {
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.close();
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
    f.create();
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    f.create();
    EXPECT_EQ(code(), rt::store::kFileAlreadyOpen);
    EXPECT_TRUE(f.is_open());
    f.build();
    EXPECT_EQ(code(), rt::store::kFileAlreadyOpen);
    f.close();
    EXPECT_EQ(code(), 0);
    f.close();
    EXPECT_EQ(code(), rt::store::kFileNotOpen);
}

TEST_F(StoreTest, OperationsOnAFileNotOpenGive37AndLeaveTheBuffer) {
    // The file exists on disk, so the code expected below comes from the File not being open and
    // not from a missing file.
    make_plain({settings(5, 6)});
    Settings buf;
    buf.set(1, 1);
    File f(store, plain_layout(), buf.span());
    struct Case {
        const char* name;
        void (*op)(File&);
    };
    // None of the lambdas captures anything, which is what lets them convert to the plain function
    // pointer in Case. The (void) casts drop the results of lock and records, since only the code
    // matters here.
    const Case cases[] = {
        {"get", [](File& x) { x.get(1); }},
        {"set", [](File& x) { x.set(); }},
        {"next", [](File& x) { x.next(); }},
        {"put", [](File& x) { x.put(); }},
        {"add", [](File& x) { x.add(); }},
        {"erase", [](File& x) { x.erase(); }},
        {"unlock", [](File& x) { x.unlock(); }},
        {"lock", [](File& x) { (void)x.lock(); }},
        {"records", [](File& x) { (void)x.records(); }},
    };
    for (const auto& c : cases) {
        // Cleared before each operation, so that each has to set the code itself and cannot pass
        // on what the previous one left.
        store.set_error(0);
        c.op(f);
        EXPECT_EQ(code(), rt::store::kFileNotOpen) << c.name;
        EXPECT_EQ(buf.interval(), 1) << c.name;
    }
    EXPECT_EQ(f.current_record(), 0);
}

TEST_F(StoreTest, GetReadsByNumberAndFailsOutsideTheFile) {
    make_plain({settings(10, 11), settings(20, 21)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    f.get(2);
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(buf.interval(), 20);
    EXPECT_EQ(f.current_record(), 2);
    // Record numbers start at 1, so with two records 0 and -1 fall before the first and 3 is just
    // past the last. Each failure must leave both the buffer and the current record at record 2.
    for (std::int32_t n : {0, -1, 3, 1000}) {
        f.get(n);
        EXPECT_EQ(code(), rt::store::kRecordNotAvailable) << n;
        EXPECT_EQ(buf.interval(), 20) << n;
        EXPECT_EQ(f.current_record(), 2) << n;
    }
    f.get(1);
    f.next();
    EXPECT_EQ(buf.interval(), 20);  // get leaves the position just after what it read
}

TEST_F(StoreTest, PutWritesTheBufferOverTheCurrentRecord) {
    make_plain({settings(1, 0), settings(2, 0)});
    Settings buf;
    {
        File f(store, plain_layout(), buf.span());
        f.open(0x42);
        // Opening a file selects no record, so put has nothing to write over until a get or next
        // has succeeded.
        f.put();
        EXPECT_EQ(code(), rt::store::kRecordNotAvailable);  // nothing read yet
        f.get(1);
        buf.set(100, 4242);
        f.put();
        EXPECT_EQ(code(), 0);
        EXPECT_EQ(f.records(), 2);
    }
    // Reads back through a second Store and a separate buffer, after the first File has gone out
    // of scope, so the values can only have come from the file. Record 2 is read as well, to show
    // that the put touched nothing but record 1.
    rt::store::Store other(dir.path());
    Settings again;
    File g(other, plain_layout(), again.span());
    g.open(0x40);
    g.get(1);
    EXPECT_EQ(again.interval(), 100);
    EXPECT_EQ(again.start(), 4242);
    g.get(2);
    EXPECT_EQ(again.interval(), 2);
}

TEST_F(StoreTest, FailedPutLeavesTheFileUnchanged) {
    make_plain({settings(1, 2)});
    Settings buf;
    {
        File f(store, plain_layout(), buf.span());
        f.open(0x20);  // read, others may read
        f.get(1);
        buf.set(9, 9);
        f.put();
        EXPECT_EQ(code(), rt::store::kAccessDenied);
    }
    // The buffer still holds 9 and 9 from the refused put, so finding 1 and 2 after this get
    // proves that they were read from the file.
    File g(store, plain_layout(), buf.span());
    g.open(0x40);
    g.get(1);
    EXPECT_EQ(buf.interval(), 1);
    EXPECT_EQ(buf.start(), 2);
}

TEST_F(StoreTest, CloseKeepsTheBuffer) {
    make_plain({settings(33, 44)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    f.get(1);
    f.close();
    EXPECT_EQ(buf.interval(), 33);
    // The data outlives the close but the current record does not: a put after reopening needs a
    // new read first.
    EXPECT_EQ(f.current_record(), 0);
}

// No file is made here, so the open fails and leaves a code that name() must not disturb. The name
// is the bare declared one, while path() adds the folder and the extension.
TEST_F(StoreTest, NameIsTheDeclaredNameAndLeavesTheCode) {
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), rt::store::kFileNotFound);
    EXPECT_EQ(f.name(), "RAPPELS");
    EXPECT_EQ(code(), rt::store::kFileNotFound);
    EXPECT_EQ(store.error().text, "File Not Found");
    EXPECT_EQ(f.path(), dir / "RAPPELS.rpl");
}

// Neither file is opened or even created, so send has to answer from the option text and the kind
// of file alone.
TEST_F(StoreTest, SendKnowsRecoverOnThePlainKindOnly) {
    Settings s;
    Event e;
    File plain(store, plain_layout(), s.span());
    File keyed(store, keyed_layout(), e.span());
    struct Case {
        File* file;
        const char* option;
        int code;
        const char* answer;
    };
    // Case and surrounding spaces are ignored, and the answer gives the option in its standard
    // spelling: " recover = 3 " comes back as "Recover=3". A known option with a bad value gives
    // kInvalidParameter, but "Recover" with no equals sign counts as an unknown option and gives
    // kInvalidFunction.
    const Case cases[] = {
        {&plain, "Recover=10", 0, "Recover=10"},
        {&plain, " recover = 3 ", 0, "Recover=3"},
        {&plain, "RECOVER=0", 0, "Recover=0"},
        {&plain, "Recover=", rt::store::kInvalidParameter, "Invalid value"},
        {&plain, "Recover=ten", rt::store::kInvalidParameter, "Invalid value"},
        {&plain, "Recover=-1", rt::store::kInvalidParameter, "Invalid value"},
        {&plain, "Recover=99999", rt::store::kInvalidParameter, "Invalid value"},
        {&plain, "Recover", rt::store::kInvalidFunction, "Unknown option"},
        {&plain, "Quick=1", rt::store::kInvalidFunction, "Unknown option"},
        {&keyed, "Recover=10", rt::store::kInvalidFunction, "No options"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.file->send(c.option), c.answer) << c.option;
        EXPECT_EQ(code(), c.code) << c.option;
    }
}

TEST_F(StoreTest, KeyOrderAscendsWithDuplicatesInRecordOrder) {
    make_keyed({event(5, "a"), event(3, "b"), event(5, "c"), event(1, "d"), event(3, "e")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    // Dates by record are 5, 3, 5, 1, 3. Ascending, that gives d (1), then b and e (both 3), then
    // a and c (both 5), each pair in record order.
    EXPECT_EQ(comments(walk(f, buf, Order::Key)),
              (std::vector<std::string>{"d", "b", "e", "a", "c"}));
    EXPECT_EQ(comments(walk(f, buf, Order::Record)),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // get in key order continues after the record read.
    f.set(Order::Key);
    f.get(2);  // "b", date 3
    // In key order the next after record 2 is record 5, which shares date 3, and not record 3 as
    // it would be in record order.
    f.next();
    EXPECT_EQ(buf.comment(), "e");
}

// Records added a few at a time find their places in the stored key; a larger batch has it made
// again from the records. Either way the key is the records' key order, whether this open held
// the key or not.
TEST_F(StoreTest, AddsKeepTheKeyInOrderWithDuplicates) {
    // The fixed seed makes every run produce the same dates, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::pair<std::int32_t, std::string>> added;  // date, comment; in record order
    make_keyed({});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    // The second round goes on with the 103 records left by the first (60 single adds, then
    // batches of 3 and 40). It asks for key order before adding, so the adds meet a key already in
    // use.
    for (bool key_held : {false, true}) {
        f.open(0x42);
        ASSERT_EQ(code(), 0);
        if (key_held) f.set(Order::Key);
        for (int i = 0; i < 60; ++i) {
            // Dates run from -3 to 5. With only nine values for so many records, duplicates are
            // certain and negative dates are covered too.
            const auto date = static_cast<std::int32_t>(random() % 9) - 3;
            // The comment is the record's index in the list, hence unique, which lets the checks
            // tell records of equal date apart.
            added.emplace_back(date, std::to_string(added.size()));
            buf = event(date, added.back().second);
            f.add();
            ASSERT_EQ(code(), 0);
        }
        std::vector<std::byte> batch;
        for (std::size_t n : {std::size_t{3}, std::size_t{40}}) {
            batch.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const auto date = static_cast<std::int32_t>(random() % 9) - 3;
                added.emplace_back(date, std::to_string(added.size()));
                const Event e = event(date, added.back().second);
                // add_all takes whole records laid end to end, so the batch is built from the raw
                // bytes of each event.
                batch.insert(batch.end(), e.bytes.begin(), e.bytes.end());
            }
            f.add_all(batch);
            ASSERT_EQ(code(), 0);
        }
        auto expected = added;
        // Compares dates only. The stable sort keeps equal dates in the order they were added,
        // which is record order, the same rule the key must follow; a plain std::sort would not
        // guarantee it.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> want;
        for (const auto& [date, comment] : expected) want.push_back(comment);
        EXPECT_EQ(comments(walk(f, buf, Order::Key)), want) << key_held;
        f.close();
        // The key as stored: a fresh open checks it against the records.
        f.open(0x40);
        // A key that no longer matches the records is reported when key order is first asked for,
        // so the open alone would not prove the stored key good.
        f.set(Order::Key);
        EXPECT_EQ(code(), 0);
        EXPECT_EQ(comments(walk(f, buf, Order::Key)), want) << key_held;
        f.close();
    }
}

TEST_F(StoreTest, KeyOrderHandlesNegativeDates) {
    // Comparing the dates as unsigned numbers would put -5 after 1; the expected order requires a
    // signed comparison.
    make_keyed({event(1, "one"), event(-5, "minus five"), event(0, "zero")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    EXPECT_EQ(comments(walk(f, buf, Order::Key)),
              (std::vector<std::string>{"minus five", "zero", "one"}));
}

TEST_F(StoreTest, PutOfANewKeyValueMovesTheRecordInKeyOrder) {
    make_keyed({event(1, "a"), event(2, "b"), event(3, "c")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    f.get(1);
    // The date goes from 1 to 10, past the other two, so the record moves from first to last in
    // key order while keeping its number, 1, in record order.
    buf.set(10, "u", "a moved");
    f.put();
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(comments(walk(f, buf, Order::Key)), (std::vector<std::string>{"b", "c", "a moved"}));
    EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"a moved", "b", "c"}));
    f.close();
    f.open(0x42);  // and the key on disk agrees with the records
    EXPECT_EQ(code(), 0);
}

TEST_F(StoreTest, AddAppendsAndErasePreservesRecordOrder) {
    make_keyed({event(4, "a"), event(2, "b"), event(3, "c"), event(1, "d")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    f.get(2);
    f.erase();
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.current_record(), 0);
    // After an erase no record is current, so a second erase is refused. Otherwise it could remove
    // "c", which has just moved up to number 2.
    f.erase();
    EXPECT_EQ(code(), rt::store::kRecordNotAvailable);
    EXPECT_EQ(f.records(), 3);
    buf = event(0, "e");
    f.add();
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.current_record(), 4);
    EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"a", "c", "d", "e"}));
    // The remaining dates are a 4, c 3, d 1 and e 0, so key order is exactly the reverse of record
    // order here.
    EXPECT_EQ(comments(walk(f, buf, Order::Key)), (std::vector<std::string>{"e", "d", "c", "a"}));
    f.close();
    f.open(0x40);
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 4);
}

TEST_F(StoreTest, EraseDuringAWalkGoesOnWithTheNextRecord) {
    make_plain({settings(1, 0), settings(2, 0), settings(3, 0), settings(4, 0)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    f.set();
    std::vector<std::int32_t> kept;
    // Erasing record 2 turns the old record 3 into number 2, so the position has to step back with
    // it. If it did not, the walk would skip the value 3, erase 4, and keep only 1.
    while (!f.eof()) {
        f.next();
        if (buf.interval() % 2 == 0) {
            f.erase();
        } else {
            kept.push_back(buf.interval());
        }
    }
    EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(f.records(), 2);
}

// The plain kind has no key to order by. The file is open and holds a record, so the refusal is
// due to its kind alone.
TEST_F(StoreTest, SetInKeyOrderOnThePlainKindIsRefused) {
    make_plain({settings(1, 0)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    f.set(Order::Key);
    EXPECT_EQ(code(), rt::store::kInvalidFunction);
}

TEST_F(StoreTest, CreateOverAnExistingFileEmptiesIt) {
    make_keyed({event(1, "a"), event(2, "b")});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    // Create does not refuse a file that already exists: both records are gone without warning, so
    // a caller wanting to keep them must check first.
    f.create();
    ASSERT_EQ(code(), 0);
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 0);
}

TEST_F(StoreTest, ChangesOfAnotherOpenAreSeen) {
    make_plain({settings(1, 0)});
    Settings a, b;
    File fa(store, plain_layout(), a.span());
    File fb(store, plain_layout(), b.span());
    fa.open(0x42);
    fb.open(0x42);
    ASSERT_EQ(code(), 0);
    fb.set();
    // This reads the only record there is, leaving fb at the end until fa adds another.
    fb.next();
    a = settings(2, 0);
    fa.add();
    // End of file is judged by what the file holds now, not by a count taken at open, so the added
    // record reopens the walk.
    EXPECT_FALSE(fb.eof());
    fb.next();
    EXPECT_EQ(b.interval(), 2);
    fa.get(1);
    a.set(50, 0);
    fa.put();
    // The record is read again from the file: fb saw 1 here earlier and must now see 50.
    fb.get(1);
    EXPECT_EQ(b.interval(), 50);
}

TEST_F(StoreTest, LockIsAMarkThatOtherOpensMeet) {
    make_plain({settings(1, 0)});
    Settings a, b;
    File holder(store, plain_layout(), a.span());
    File other(store, plain_layout(), b.span());
    holder.open(0x42);
    EXPECT_TRUE(holder.lock());
    EXPECT_EQ(code(), 0);
    EXPECT_TRUE(holder.lock());  // already ours
    // Both Files belong to the same Store and still exclude each other, so the mark belongs to the
    // File that took it.
    other.open(0x42);
    EXPECT_EQ(code(), rt::store::kFileLocked);
    EXPECT_EQ(store.error().text, "File Is Already Locked");
    EXPECT_FALSE(other.is_open());
    holder.get(1);  // the holder itself goes on working
    holder.put();
    EXPECT_EQ(code(), 0);
    holder.unlock();
    EXPECT_EQ(code(), 0);
    other.open(0x42);
    EXPECT_EQ(code(), 0);
    // Both are open now, so the first lock succeeds and the second is refused. The code checked
    // next is the one left by other.lock().
    EXPECT_FALSE(holder.lock() && other.lock());
    EXPECT_EQ(code(), rt::store::kFileLocked);
    holder.close();  // unlocks
    EXPECT_TRUE(other.lock());
    other.close();
    // The mark is a file beside the data file, and closing the last holder must remove it, or
    // later opens would find the file locked.
    EXPECT_FALSE(std::filesystem::exists(dir / "RAPPELS.rpl.lock"));
}

TEST_F(StoreTest, TheKeyedKindHasNoLock) {
    make_keyed({});
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x42);
    // The file is open for reading and writing, so the false result with kInvalidFunction means
    // the operation does not exist for this kind, not that someone else holds the lock.
    EXPECT_FALSE(f.lock());
    EXPECT_EQ(code(), rt::store::kInvalidFunction);
}

TEST_F(StoreTest, CreateAndBuildRespectAnotherHoldersLock) {
    make_plain({settings(1, 0)});
    Settings a, b;
    File holder(store, plain_layout(), a.span());
    File other(store, plain_layout(), b.span());
    holder.open(0x42);
    ASSERT_TRUE(holder.lock());
    holder.close();  // the mark goes with the close...
    holder.open(0x42);
    ASSERT_TRUE(holder.lock());
    // This File was never opened, so neither call can be refused for being already open; only the
    // holder's mark stops them. The final count of 1 shows that create did not empty the file
    // before it was refused.
    other.create();
    EXPECT_EQ(code(), rt::store::kFileLocked);
    other.build();
    EXPECT_EQ(code(), rt::store::kFileLocked);
    EXPECT_EQ(holder.records(), 1);
}

}  // namespace
}  // namespace storetest
