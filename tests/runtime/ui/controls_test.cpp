/*
 * Checks, without opening a window, the rules that say where a list, a combo or an entry stands
 * after an input, and how a typed file name becomes a path. Most tests run a table: a row holds
 * the state before, the input and the state expected after, and the loop prints the inputs so that
 * a failing row can be told from the rest. Row and choice indexes count from 0, with -1 for none.
 * The last entry tests also go through a Variable, which ties the control to a buffer of fixed
 * size.
 */
#include "runtime/ui/controls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rt::ui {
namespace {

// Moves are cut to the range 0 to count - 1: Page Down from row 7 of 10 with a page of 4 would
// reach 11 and gives 9. From no selection, Down, Up and Page Down all land on row 0, while End
// still goes to the last row. An empty list stays at -1.
TEST(ListRules, TheSelectionMovesByKeysAndStopsAtTheEnds) {
    struct Case {
        int count, selected, page, key, expected;
    };
    const Case cases[] = {
        {10, 3, 4, kKeyDown, 4},     {10, 3, 4, kKeyUp, 2},       {10, 9, 4, kKeyDown, 9},
        {10, 0, 4, kKeyUp, 0},       {10, 3, 4, kKeyPageDown, 7}, {10, 7, 4, kKeyPageDown, 9},
        {10, 9, 4, kKeyPageDown, 9}, {10, 5, 4, kKeyPageUp, 1},   {10, 2, 4, kKeyPageUp, 0},
        {10, 5, 4, kKeyHome, 0},     {10, 5, 4, kKeyEnd, 9},      {10, -1, 4, kKeyDown, 0},
        {10, -1, 4, kKeyUp, 0},      {10, -1, 4, kKeyEnd, 9},     {10, -1, 4, kKeyPageDown, 0},
        {0, -1, 4, kKeyDown, -1},    {0, -1, 4, kKeyEnd, -1},     {10, 3, 4, kKeyLeft, 3},
        {10, 3, 0, kKeyPageDown, 4},  // a page is at least one row
        {1, 0, 4, kKeyDown, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list_moved(c.count, c.selected, c.page, c.key), c.expected)
            << c.count << " rows, from " << c.selected << ", key " << c.key;
    }
}

// The top moves just far enough to show the selection. With a page of 10 from top 0, row 10 is one
// below the page, so the top becomes 10 - 10 + 1 = 1. Without a selection the top is still pulled
// back to the last full page: 95 of 100 rows becomes 90.
TEST(ListRules, TheFirstRowShownFollowsTheSelectionAndLeavesNoEmptyTail) {
    struct Case {
        int count, selected, top, page, expected;
    };
    const Case cases[] = {
        {100, 5, 0, 10, 0},    {100, 10, 0, 10, 1}, {100, 3, 5, 10, 3}, {100, 99, 0, 10, 90},
        {100, -1, 95, 10, 90}, {5, 4, 0, 10, 0},    {0, -1, 3, 10, 0},  {100, 50, 45, 10, 45},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list_top(c.count, c.selected, c.top, c.page), c.expected)
            << c.count << " rows, selected " << c.selected << ", top " << c.top;
    }
}

// An index past the end falls back to the last row, but -1 is kept, so clamping does not select a
// row by itself.
TEST(ListRules, TheSelectionStaysWithinTheRows) {
    EXPECT_EQ(list_clamped(0, 3), -1);
    EXPECT_EQ(list_clamped(5, 7), 4);
    EXPECT_EQ(list_clamped(5, 2), 2);
    EXPECT_EQ(list_clamped(5, -1), -1);
}

TEST(ListRules, APageIsTheHeightLessTheHeading) {
    Control c;
    c.type = ControlType::List;
    c.height = 120;
    EXPECT_EQ(list_page_rows(c), 11);
    // Too low for a page of rows, yet the answer is 1 and not 0, so that a page move still has a
    // step.
    c.height = 5;
    EXPECT_EQ(list_page_rows(c), 1);
}

// Left acts as Up and Right as Down. Space is the one key that goes from the last choice back to
// the first, and a key with no meaning here, such as F1, keeps the choice.
TEST(ComboRules, ArrowsStopAtTheEndsAndSpaceWrapsRound) {
    struct Case {
        int count, chosen, key, expected;
    };
    const Case cases[] = {
        {4, 1, kKeyDown, 2},  {4, 3, kKeyDown, 3},  {4, 0, kKeyUp, 0},     {4, 2, kKeyLeft, 1},
        {4, 2, kKeyRight, 3}, {4, 2, kKeyHome, 0},  {4, 1, kKeyEnd, 3},    {4, 2, kKeySpace, 3},
        {4, 3, kKeySpace, 0}, {4, -1, kKeyDown, 0}, {4, -1, kKeySpace, 0}, {0, -1, kKeyDown, -1},
        {4, 2, kKeyF1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combo_moved(c.count, c.chosen, c.key), c.expected)
            << c.count << " choices, from " << c.chosen << ", key " << c.key;
    }
}

// Text goes in at the cursor as far as it fits. "abcde" with a length of 6 has room for one more,
// so "fgh" leaves "abcdef" and sets refused for the two characters dropped.
TEST(EntryRules, TypingStopsAtTheLengthAndSaysWhatWasRefused) {
    struct Case {
        const char* text;
        std::size_t cursor;
        const char* typed;
        std::size_t length;
        const char* expected;
        std::size_t cursor_after;
        bool refused;
    };
    const Case cases[] = {
        {"", 0, "abc", 10, "abc", 3, false},       {"abc", 1, "X", 10, "aXbc", 2, false},
        {"abcde", 5, "fgh", 6, "abcdef", 6, true}, {"abcdef", 3, "X", 6, "abcdef", 3, true},
        {"abc", 9, "d", 10, "abcd", 4, false},  // a cursor past the end types at the end
    };
    for (const Case& c : cases) {
        EntryEdit e = entry_typed({c.text, c.cursor, false}, c.typed, c.length);
        EXPECT_EQ(e.text, c.expected) << c.text << " + " << c.typed;
        EXPECT_EQ(e.cursor, c.cursor_after) << c.text << " + " << c.typed;
        EXPECT_EQ(e.refused, c.refused) << c.text << " + " << c.typed;
    }
}

// Backspace removes the character before the cursor and steps back; Delete removes the one at the
// cursor, which stays put. At either end they change nothing.
TEST(EntryRules, KeysMoveTheCursorAndDelete) {
    struct Case {
        const char* text;
        std::size_t cursor;
        int key;
        const char* expected;
        std::size_t cursor_after;
    };
    const Case cases[] = {
        {"abc", 1, kKeyLeft, "abc", 0},      {"abc", 0, kKeyLeft, "abc", 0},
        {"abc", 3, kKeyRight, "abc", 3},     {"abc", 1, kKeyEnd, "abc", 3},
        {"abc", 2, kKeyHome, "abc", 0},      {"abc", 2, kKeyBackspace, "ac", 1},
        {"abc", 0, kKeyBackspace, "abc", 0}, {"abc", 1, kKeyDelete, "ac", 1},
        {"abc", 3, kKeyDelete, "abc", 3},
    };
    for (const Case& c : cases) {
        EntryEdit e = entry_key({c.text, c.cursor, false}, c.key);
        EXPECT_EQ(e.text, c.expected) << c.text << " key " << c.key;
        EXPECT_EQ(e.cursor, c.cursor_after) << c.text << " key " << c.key;
    }
}

TEST(EntryRules, TheLengthIsThePicturesWhenShorterThanTheVariable) {
    char buf[20];
    const Variable v = Variable::edit_text(buf, sizeof buf);
    Control c;
    c.type = ControlType::Entry;
    c.picture = "s10";
    EXPECT_EQ(entry_length(c, v), 10u);
    c.picture = "s40";
    EXPECT_EQ(entry_length(c, v), 20u);
    c.picture.clear();
    EXPECT_EQ(entry_length(c, v), 20u);
    // Both sides must allow typing: the variable has to be made by edit_text and the control must
    // not be read-only.
    EXPECT_TRUE(is_editable_entry(c, &v));
    c.read_only = true;
    EXPECT_FALSE(is_editable_entry(c, &v));
    c.read_only = false;
    const Variable shown_only = Variable::text(buf, sizeof buf);
    EXPECT_FALSE(is_editable_entry(c, &shown_only));
}

TEST(EntryRules, WrittenBackBlankFilledAndReadWithoutTheBlanks) {
    char buf[8];
    // Filled with x first, so that a byte write_entry failed to blank would show.
    std::memset(buf, 'x', sizeof buf);
    const Variable v = Variable::edit_text(buf, sizeof buf);
    write_entry(v, "ab\xE9");
    EXPECT_EQ(std::string(buf, sizeof buf), "ab\xE9     ");
    EXPECT_EQ(entry_text(v, 8), "ab\xE9");
    EXPECT_EQ(entry_text(v, 2), "ab");
    // Cut to the 8 bytes of the buffer, which leaves no room for a terminator: read it with its
    // size.
    write_entry(v, "much longer than eight");
    EXPECT_EQ(std::string(buf, sizeof buf), "much lon");
}

// A blank answer gives no path. Save adds the first filter's extension to a name that has none,
// Open leaves the name alone, and an absolute path does not get the folder in front.
TEST(FileChooserRules, ATypedAnswerBecomesAPath) {
    FileRequest save;
    save.mode = FileRequest::Mode::Save;
    save.folder = std::filesystem::path("dossier");
    save.filters = {{"Agenda CSV (*.csv)", "*.csv"}, {"Tous les fichiers (*.*)", "*.*"}};
    FileRequest open = save;
    open.mode = FileRequest::Mode::Open;
    struct Case {
        const FileRequest* request;
        const char* typed;
        std::optional<std::filesystem::path> expected;
    };
    const std::filesystem::path absolute = std::filesystem::current_path() / "a.ics";
    // The table keeps just the pointer from c_str(), so this string must live as long as the loop.
    const std::string absolute_u8 = absolute.string();
    const Case cases[] = {
        {&save, "", std::nullopt},
        {&save, "   ", std::nullopt},
        {&save, "agenda", std::filesystem::path("dossier") / "agenda.csv"},
        {&save, " agenda.txt ", std::filesystem::path("dossier") / "agenda.txt"},
        {&open, "agenda", std::filesystem::path("dossier") / "agenda"},
        {&save, absolute_u8.c_str(), absolute},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosen_path(*c.request, c.typed), c.expected) << "typed: " << c.typed;
    }
}

}  // namespace
}  // namespace rt::ui
