// The agenda's events as an import sees them: a hash finds the records that may hold an event,
// and only the caller's look at a record says yes, so events that share a hash stay apart.

#include "formats/known_events.h"

#include <gtest/gtest.h>

namespace agenda {
namespace {

TEST(KnownEvents, AHashNamesItsRecordsInOrderAndOnlyAYesCounts) {
    KnownEvents known;
    known.add(7, 3);
    known.add(5, 1);
    known.add(7, 2);
    known.add(0xFFFFFFFF00000007ull, 4);  // the same low half, another hash
    known.seal();
    struct Case {
        std::uint64_t hash;
        std::int32_t yes_for;  // the record the caller's look finds the event in; 0: none
        bool held;
        std::vector<std::int32_t> asked;
    };
    for (const Case& c : {Case{7, 3, true, {2, 3}}, Case{7, 2, true, {2}},
                          Case{7, 0, false, {2, 3}}, Case{5, 1, true, {1}}, Case{6, 0, false, {}},
                          Case{0xFFFFFFFF00000007ull, 4, true, {4}}}) {
        std::vector<std::int32_t> asked;
        const bool held = known.holds(c.hash, [&](std::int32_t n) {
            asked.push_back(n);
            return n == c.yes_for;
        });
        EXPECT_EQ(held, c.held) << c.hash;
        EXPECT_EQ(asked, c.asked) << c.hash;
    }
}

}  // namespace
}  // namespace agenda
