#include "runtime/ui/journal/actions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/ui/window_layer.h"

namespace rt::ui::journal {
namespace {

using K = Action::Kind;

TEST(Actions, EveryWordOfTheScript) {
    struct Case {
        const char* line;
        K kind;
        int key;
        long long seconds;
        const char* text;
    } cases[] = {
        {"OK", K::Button, 0, 0, "OK"},
        {"  Relancer Rappelette  ", K::Button, 0, 0, "Relancer Rappelette"},
        {"R\xC3\xA9"
         "essayer",
         K::Button, 0, 0,
         "R\xE9"
         "essayer"},  // UTF-8 in the file
        {"clic", K::Click, 0, 0, ""},
        {"clic-droit", K::RightClick, 0, 0, ""},
        {"double-clic", K::DoubleClick, 0, 0, ""},
        {"maj-clic", K::ShiftClick, 0, 0, ""},
        {"touche F10", K::Key, kKeyF10, 0, ""},
        {"touche F12", K::Key, kKeyF12, 0, ""},
        {"touche F1", K::Key, kKeyF1, 0, ""},
        {"entree", K::Enter, 0, 0, ""},
        {"echap", K::Escape, 0, 0, ""},
        {"tab", K::Tab, 0, 0, ""},
        {"fermer", K::Close, 0, 0, ""},
        {"attendre 10", K::Wait, 0, 10, ""},
        {"attendre 0", K::Wait, 0, 0, ""},
        {"attendre 99999999999999999999999", K::Wait, 0, kMaxWaitSeconds, ""},
        {"attendre 9999999", K::Wait, 0, kMaxWaitSeconds, ""},
        {"attendre -5", K::Invalid, 0, 0, ""},
        {"attendre dix", K::Invalid, 0, 0, ""},
        {"attendre 5s", K::Invalid, 0, 0, ""},
        {"touche F13", K::Invalid, 0, 0, ""},
        {"touche X", K::Invalid, 0, 0, ""},
    };
    for (const auto& c : cases) {
        Action a = parse_action(c.line);
        EXPECT_EQ(a.kind, c.kind) << c.line;
        if (c.kind == K::Key) {
            EXPECT_EQ(a.key_code, c.key) << c.line;
        }
        if (c.kind == K::Wait) {
            EXPECT_EQ(a.seconds, c.seconds) << c.line;
        }
        if (c.kind == K::Button) {
            EXPECT_EQ(a.text, c.text) << c.line;
        }
    }
}

TEST(Actions, CommentsBlankLinesAndWindowsLineEndsAreSkipped) {
    std::istringstream in("# a comment\r\n\r\nOK\r\n   \nattendre 3\n");
    auto v = read_actions(in);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].kind, K::Button);
    EXPECT_EQ(v[0].text, "OK");
    EXPECT_EQ(v[1].kind, K::Wait);
}

TEST(Actions, AHugeLineIsCutAndRejectedWithoutBeingHeld) {
    std::string huge(10'000'000, 'x');
    std::istringstream in(huge + "\nOK");
    auto v = read_actions(in);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].kind, K::Invalid);
    EXPECT_LE(v[0].line.size(), kMaxLineLength);
    EXPECT_EQ(v[1].text, "OK");
}

TEST(Actions, TheNumberOfActionsIsBounded) {
    std::string many;
    for (std::size_t i = 0; i < kMaxActions + 50; ++i) many += "clic\n";
    std::istringstream in(many);
    EXPECT_EQ(read_actions(in).size(), kMaxActions);
}

TEST(Actions, BinaryGarbageNeverCrashes) {
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256);
    std::istringstream in(junk);
    auto v = read_actions(in);
    for (const auto& a : v) EXPECT_LE(a.line.size(), kMaxLineLength);
}

TEST(Actions, AMissingFileGivesNoActions) {
    EXPECT_TRUE(read_actions_file("/nonexistent/dir/actions").empty());
}

}  // namespace
}  // namespace rt::ui::journal
