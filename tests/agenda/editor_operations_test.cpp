// The operations the commands and the agenda window share: a change or a deletion given the event
// its caller saw under a number is refused when another program has put another event there.

#include <gtest/gtest.h>

#include <sstream>

#include "editor_fixture.h"
#include "operations/events.h"

namespace agenda {
namespace {

class Operations : public EditorTest {
protected:
    // A context on this folder, its messages into `said`.
    Context context(Messages& msg) {
        return Context{line_, dir_.path(), out_, msg, {2025, 2, 5, 10, 0, 0, 0}, kPattern};
    }
    CommandLine line_;
    std::ostringstream out_;
};

TEST_F(Operations, AChangeOrADeletionOfAnEventNoLongerThereIsRefusedAndTouchesNothing) {
    ASSERT_EQ(editor({"ajouter", "01/01/2020", "u", "Premier"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "02/01/2020", "u", "Second"}).code, 0);
    auto rows = [&] {
        std::ostringstream sink;
        Messages quiet(sink);
        return *read_events(dir_.path(), quiet);
    };
    const auto seen = rows();
    ASSERT_EQ(seen.size(), 2u);
    const EventValues second = seen[1].event;
    // Another program deletes the first: number 2 now names nothing, number 1 « Second ».
    ASSERT_EQ(editor({"supprimer", "1"}).code, 0);
    for (std::int32_t n : {1, 2}) {
        std::ostringstream said;
        Messages msg(said, "");
        EXPECT_FALSE(delete_event(context(msg), n, nullptr, &seen[0].event)) << n;
        EXPECT_FALSE(change_event(context(msg), n, {std::nullopt, std::nullopt, std::string("X")},
                                  false, &seen[0].event))
            << n;
    }
    auto now = rows();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].event.comment.substr(0, 6), "Second");
    // The event as it now stands under its number is changed and deleted as asked.
    std::ostringstream said;
    Messages msg(said, "");
    EXPECT_TRUE(change_event(context(msg), 1, {std::nullopt, std::nullopt, std::string("Deux")},
                             false, &second));
    EXPECT_TRUE(delete_event(context(msg), 1, nullptr, &rows()[0].event)) << said.str();
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace agenda
