#include "formats/occurrences.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace agenda {
namespace {

// Whatever the filter's size against the walk, each event gets its rank among identical ones,
// as an exact count gives it.
TEST(OccurrencesTest, GiveTheRankAmongIdenticalEvents) {
    struct Case {
        std::size_t announced, events, kinds;
    };
    for (Case k : {Case{1000, 1000, 300}, Case{10, 50'000, 40'000}, Case{200'000, 200'000, 5},
                   Case{0, 3, 3}}) {
        std::mt19937_64 random(k.events);
        std::vector<std::uint64_t> walk;
        for (std::size_t i = 0; i < k.events; ++i) walk.push_back(random() % k.kinds * 0x9E37u);
        Occurrences o(k.announced);
        for (auto id : walk) o.see(id);
        o.seal();
        std::map<std::uint64_t, std::uint32_t> exact;
        for (auto id : walk) ASSERT_EQ(o.next(id), ++exact[id]) << k.events;
    }
}

TEST(OccurrencesTest, KeepOnlyWhatMayRepeat) {
    // A million times the same event is kept once; a million different ones, a few in a hundred.
    Occurrences same(1'000'000);
    for (int i = 0; i < 1'000'000; ++i) same.see(42);
    same.seal();
    EXPECT_EQ(same.kept(), 1u);
    EXPECT_EQ(same.next(42), 1u);
    EXPECT_EQ(same.next(42), 2u);

    Occurrences distinct(1'000'000);
    std::mt19937_64 random(7);
    for (int i = 0; i < 1'000'000; ++i) distinct.see(random());
    distinct.seal();
    EXPECT_LT(distinct.kept(), 50'000u);
}

}  // namespace
}  // namespace agenda
