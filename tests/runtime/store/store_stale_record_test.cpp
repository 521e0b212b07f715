// put() and erase() act on the record that was read: when another open changed that record, or
// erased one before it so that its number now names the next record, they give 89 and write
// nothing. Two opens of one file behave as two processes do (sharing.md).

#include <filesystem>
#include <functional>

#include "runtime/store/store_fixture.h"

using namespace storetest;
using rt::store::File;

namespace {

// One case of the parameterized test below: what the other open does between this open's read of
// record 3 and its write, and what that write must give. With expected_code 0 the write lands, so
// expected shows "changed" in place of "c", or no "c" at all when erase is true. With
// kRecordChanged, expected is the file just as meanwhile left it.
struct StaleCase {
    const char* name;
    std::function<void(File& other, Event& buf)> meanwhile;  // what the other open does
    bool erase;                                              // this open erases instead of putting
    int expected_code;
    std::vector<std::string> expected;  // the comments afterwards, in record order
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleRecordTest : public StoreTest, public ::testing::WithParamInterface<StaleCase> {};

// The agenda a, b, c, d, opened twice for writing, as two programs would have it.
struct TwoOpens {
    // The member order matters: the buffers are declared before the Files that hold spans over
    // them, so they are built first and destroyed last. The Files are constructed before the
    // agenda exists, which is fine because open() comes after make_keyed(). Both report into the
    // same store, so an error code belongs to whichever File acted last.
    explicit TwoOpens(StoreTest& t)
        : f(t.store, keyed_layout(), mine.span()), other(t.store, keyed_layout(), theirs.span()) {
        t.make_keyed({StoreTest::event(1, "a"), StoreTest::event(2, "b"), StoreTest::event(3, "c"),
                      StoreTest::event(4, "d")});
        f.open(0x42);
        other.open(0x42);
    }
    Event mine, theirs;
    File f, other;
};

TEST_P(StaleRecordTest, PutAndEraseActOnTheRecordReadOrNotAtAll) {
    const StaleCase& c = GetParam();
    // The record read by number, or met on a walk (served from the walk's piece).
    for (const bool walked : {false, true}) {
        SCOPED_TRACE(walked ? "met on a walk" : "read by number");
        // The first round changed the agenda, so the second must start again from a, b, c, d.
        std::filesystem::remove(dir / "EPHEMERI.rpl");
        TwoOpens two(*this);
        // The names bind in the order the members are declared, buffers first, not in the order
        // the constructor uses them.
        auto& [mine, theirs, f, other] = two;
        ASSERT_EQ(code(), 0);

        if (walked) {
            // The dates rise with the record numbers, so three steps end on "c", the same record
            // that get(3) reads.
            f.set();
            for (int i = 0; i < 3; ++i) f.next();
        } else {
            f.get(3);
        }
        ASSERT_EQ(mine.comment(), "c");
        c.meanwhile(other, theirs);
        // The other open's own work must have succeeded, or the code checked below would say
        // nothing about this open's write.
        ASSERT_EQ(code(), 0);
        // The buffer is altered before an erase too. ARecordAddedIsNoConflict still expects code 0
        // there, so the check must rest on the record as it was read, not on what the buffer holds
        // now.
        mine.set(3, "h", "changed");
        if (c.erase) {
            f.erase();
        } else {
            f.put();
        }
        // Read the code before walking: the walk runs further operations on the same store and
        // also overwrites the buffer.
        EXPECT_EQ(code(), c.expected_code);
        EXPECT_EQ(comments(walk(f, mine)), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleRecordTest,
                         ::testing::Values(StaleCase{"EraseBeforeItMovesTheNextUnderItsNumber",
                                                     [](File& o, Event&) {
                                                         // With "a" gone the file is b, c, d and number 3
                                                         // names "d". A put by number alone would leave b, c,
                                                         // changed and lose "d".
                                                         o.get(1);
                                                         o.erase();
                                                     },
                                                     false,
                                                     rt::store::kRecordChanged,
                                                     {"b", "c", "d"}},
                                           StaleCase{"EraseBeforeItThenErase",
                                                     [](File& o, Event&) {
                                                         // The same shift as above, but here an erase by
                                                         // number alone would remove "d" and leave b, c.
                                                         o.get(1);
                                                         o.erase();
                                                     },
                                                     true,
                                                     rt::store::kRecordChanged,
                                                     {"b", "c", "d"}},
                                           StaleCase{"TheRecordItselfChanged",
                                                     [](File& o, Event& b) {
                                                         o.get(3);
                                                         b.set(3, "u", "theirs");
                                                         o.put();
                                                     },
                                                     false,
                                                     rt::store::kRecordChanged,
                                                     {"a", "b", "theirs", "d"}},
                                           StaleCase{"TheRecordItselfErased",
                                                     [](File& o, Event&) {
                                                         // Number 3 still exists afterwards but names "d",
                                                         // which must survive the erase.
                                                         o.get(3);
                                                         o.erase();
                                                     },
                                                     true,
                                                     rt::store::kRecordChanged,
                                                     {"a", "b", "d"}},
                                           StaleCase{"TheLastRecordsErasedSoItsNumberIsGone",
                                                     [](File& o, Event&) {
                                                         // The higher number goes first: erasing 3 before 4
                                                         // would move "d" down to 3 and leave no record 4 to
                                                         // get. Two records remain, so number 3 lies past the
                                                         // end, and that gives the same code as a changed
                                                         // record.
                                                         o.get(4);
                                                         o.erase();
                                                         o.get(3);
                                                         o.erase();
                                                     },
                                                     false,
                                                     rt::store::kRecordChanged,
                                                     {"a", "b"}},
                                           StaleCase{"AnotherRecordChangedIsNoConflict",
                                                     [](File& o, Event& b) {
                                                         // The file has changed but record 3 has not, so the
                                                         // put goes through: the check is made per record,
                                                         // not per file.
                                                         o.get(1);
                                                         b.set(1, "u", "A");
                                                         o.put();
                                                     },
                                                     false,
                                                     0,
                                                     {"A", "b", "changed", "d"}},
                                           StaleCase{"ARecordAddedIsNoConflict",
                                                     [](File& o, Event& b) {
                                                         // The new record is appended as number 5, leaving 1
                                                         // to 4 where they were. Erasing "c" then moves "d"
                                                         // to 3 and "e" to 4.
                                                         b.set(9, "u", "e");
                                                         o.add();
                                                     },
                                                     true,
                                                     0,
                                                     {"a", "b", "d", "e"}},
                                           StaleCase{"AnEraseAfterItIsNoConflict",
                                                     [](File& o, Event&) {
                                                         // An erase moves down only the records after it, so
                                                         // "c" keeps number 3.
                                                         o.get(4);
                                                         o.erase();
                                                     },
                                                     false,
                                                     0,
                                                     {"a", "b", "changed"}}),
                         [](const testing::TestParamInfo<StaleCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(StoreTest, ARecordReadAgainAfterARefusalCanBeWritten) {
    make_keyed({event(1, "a"), event(2, "b"), event(3, "c")});
    Event mine, theirs;
    File f(store, keyed_layout(), mine.span());
    File other(store, keyed_layout(), theirs.span());
    f.open(0x42);
    other.open(0x42);
    f.get(2);
    other.get(1);
    other.erase();
    mine.set(2, "u", "x");
    f.put();
    ASSERT_EQ(code(), rt::store::kRecordChanged);

    // After the other open's erase the file is b, c, so number 2 now gives "c". This read replaces
    // what the refused put was checked against.
    f.get(2);
    EXPECT_EQ(mine.comment(), "c");
    mine.set(2, "u", "x");
    f.put();
    EXPECT_EQ(code(), 0);
    // Its own writes never stand in its way.
    mine.set(2, "u", "y");
    // There is no get() between the two puts, so the first must renew what counts as read.
    // Otherwise the "x" in the file would differ from the "c" read earlier and this put would be
    // refused.
    f.put();
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(comments(walk(f, mine)), (std::vector<std::string>{"b", "y"}));
}

// A walk in record order serves a piece of records read at once: one that another open changed
// after the piece was read comes as it was read, and is checked as it came.
TEST_F(StoreTest, ARecordServedFromTheWalksPieceIsCheckedAsItWasServed) {
    TwoOpens two(*this);
    auto& [mine, theirs, f, other] = two;
    f.set();
    // This first step reads the piece, so the other open's change to record 3 must come after it.
    f.next();
    ASSERT_EQ(mine.comment(), "a");
    other.get(3);
    theirs.set(3, "u", "C");
    other.put();
    ASSERT_EQ(code(), 0);
    f.next();
    f.next();
    ASSERT_EQ(code(), 0);
    ASSERT_EQ(f.current_record(), 3);
    EXPECT_EQ(mine.comment(), "c");  // as the piece held it
    mine.set(3, "h", "changed");
    f.put();
    EXPECT_EQ(code(), rt::store::kRecordChanged);
    // The new walk shows "C", so the piece held from before is not served again, and the refused
    // put wrote nothing.
    EXPECT_EQ(comments(walk(f, mine)), (std::vector<std::string>{"a", "b", "C", "d"}));
    // Reading by number fetches the record as it now stands in the file, so the put that follows
    // is accepted.
    f.get(3);
    mine.set(3, "h", "changed");
    f.put();
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(comments(walk(f, mine)), (std::vector<std::string>{"a", "b", "changed", "d"}));
}

// The same check on a file with the plain layout: both opens read record 1, the other writes
// first, and the later put is refused.
TEST_F(StoreTest, TheSettingsRecordChangedMeanwhileIsNotOverwritten) {
    make_plain({settings(6000, 0)});
    Settings mine, theirs;
    File f(store, plain_layout(), mine.span());
    File other(store, plain_layout(), theirs.span());
    f.open(0x42);
    other.open(0x42);
    f.get(1);
    other.get(1);
    theirs.set(360000, 0);
    other.put();
    mine.set(6000, 1234);
    f.put();
    EXPECT_EQ(code(), rt::store::kRecordChanged);
    // Reading again refills the buffer from the file; without it the two checks below would only
    // see the values set in memory. The pair 360000 and 0 shows that neither 6000 nor 1234 got
    // through.
    other.get(1);
    EXPECT_EQ(theirs.interval(), 360000);
    EXPECT_EQ(theirs.start(), 0);
}

}  // namespace
