// Lists, entries, combos, check boxes and the file chooser as the journal shows them and as its
// scripts drive them: the core's behaviour, seen through the first screen.

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/ui/journal/journal_window_layer.h"
#include "support/control_window.h"
#include "support/journal_json.h"

namespace rt::ui::journal {
namespace {

using testsupport::ControlValues;
using testsupport::CountingRows;
using testsupport::Entry;
using testsupport::parse_journal;

// A fixed start for the layer's clock, so that no result depends on the day the tests run.
system::LocalTime noon() {
    system::LocalTime t;
    t.year = 2025;
    t.month = 6;
    t.day = 2;
    t.hour = 12;
    return t;
}

// The comparison takes in all three fields, so an event with the right control but the wrong key
// code fails a test.
struct Seen {
    int event, control, key;
    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print events by name. It has to stand in the namespace of Seen for the
// test library to find it.
std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "{" << event_name(s.event) << ", " << s.control << ", " << s.key << "}";
}

// Holds one journal, one layer and the data behind the test window. The stream is declared before
// the layer that writes to it, so it is destroyed after it.
class JournalControls : public ::testing::Test {
protected:
    std::ostringstream out;
    std::unique_ptr<JournalWindowLayer> ui;
    ControlValues values;
    CountingRows rows{5000};
    WindowId w = 0;

    // Opens the test window over `rows` and runs it on `script` until OK or Annuler (or the end
    // of the script: OK by default). Returns the events of the controls (not the opening ones).
    std::vector<Seen> run(const std::vector<std::string>& script, bool log_events = false) {
        JournalOptions o;
        o.log_events = log_events;
        ui = std::make_unique<JournalWindowLayer>(script, out, noon(), o);
        ui->set_button_captions({"OK", "&Oui", "&Non", "A&bandonner",
                                 "&R\xE9"
                                 "essayer",
                                 "&Ignorer", "Annuler", "Aid&e"});
        w = ui->create(testsupport::control_window(), values.variables());
        // Given before the window opens, so that the first "list" line, written at the opening,
        // already counts these rows.
        ui->set_rows(w, 1, &rows);
        ui->open(w);
        std::vector<Seen> seen;
        while (ui->next_event(w)) {
            const int e = ui->event();
            if (e == kOpenWindow || e == kGainFocus || e == kCloseWindow) continue;
            // Selected keeps the key code of the input before it: not what these tests look at.
            seen.push_back({e, ui->control(), e == kSelected ? 0 : ui->key_code()});
            // Accepting a button does not end the loop by itself. OK (6) and Annuler (7) post
            // kCloseWindow, and that event is then left out of the result by the test above.
            if (e == kAccepted && (ui->control() == 6 || ui->control() == 7)) {
                ui->post(w, kCloseWindow);
            }
            // A bound against a loop that does not end: the test then fails on its comparison
            // instead of hanging.
            if (seen.size() > 1000) break;
        }
        return seen;
    }

    // Parses the whole journal again at each call and keeps the lines of one type in the order
    // they were written.
    std::vector<Entry> lines(const std::string& type) const {
        std::vector<Entry> v;
        for (auto& e : parse_journal(out.str())) {
            if (e.type() == type) v.push_back(e);
        }
        return v;
    }
};

TEST_F(JournalControls, TheListIsShownAPageAtATimeAndReadOnlyThere) {
    run({"OK"});
    auto list = lines("list");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].num("control"), 1);
    EXPECT_EQ(list[0].num("rows"), 5000);
    // The journal counts rows from 1, so 0 here means no selection, and a top of 1 is the first
    // row.
    EXPECT_EQ(list[0].num("selected"), 0);
    EXPECT_EQ(list[0].num("top"), 1);
    const auto& shown = list[0].v.members.at("shown").items;
    ASSERT_EQ(shown.size(), 9u);  // the page of a list 100 units high
    ASSERT_EQ(shown[0].items.size(), 3u);
    EXPECT_EQ(shown[0].items[0].text, "01/01/2025");
    EXPECT_EQ(shown[0].items[2].text, "\xC3\x89v\xC3\xA8nement 1");  // UTF-8 in the journal
    // Five thousand rows cost the page shown, not the whole list.
    EXPECT_LE(rows.cells_read, 3 * 9 * 2);
    // The new controls in the open line: the combo's choice, the box and its caption.
    auto open = lines("open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].control("controls", 4),
              "Chaque ann\xC3\xA9"
              "e");
    EXPECT_EQ(open[0].control("controls", 5), "[ ] Tr\xC3\xA8s &important");
    // The empty entry shows as ten blanks, the width of its picture.
    EXPECT_EQ(open[0].control("controls", 3), std::string(10, ' '));
    EXPECT_EQ(open[0].num("focus"), 1);
}

// Follows seven keys of which five move the selection. Counted from 1: Down gives 1, then 2, Page
// Down adds the page of 9 for 11, End gives 5000 and Home 1. A key that moves nothing brings
// neither an event nor a "list" line.
TEST_F(JournalControls, KeysMoveTheSelectionAndScrollTheList) {
    auto seen = run({"touche bas", "touche bas", "touche page-bas", "touche fin", "touche bas",
                     "touche debut", "touche haut", "Annuler"});
    const std::vector<Seen> expected = {
        {kNewSelection, 1, kKeyDown},
        {kNewSelection, 1, kKeyDown},
        {kNewSelection, 1, kKeyPageDown},
        {kNewSelection, 1, kKeyEnd},
        {kNewSelection, 1, kKeyHome},  // Down at the end and Up at the top move nothing
        {kSelected, 7, 0},
        {kAccepted, 7, kLeftClick},
    };
    EXPECT_EQ(seen, expected);
    auto list = lines("list");
    ASSERT_EQ(list.size(), 6u);  // the opening, then each move
    EXPECT_EQ(list[1].num("selected"), 1);
    EXPECT_EQ(list[3].num("selected"), 11);
    EXPECT_EQ(list[3].num("top"), 3);  // row 11 brought onto the page of 9
    EXPECT_EQ(list[4].num("selected"), 5000);
    // The last page of 9 begins at 5000 - 9 + 1.
    EXPECT_EQ(list[4].num("top"), 4992);
    EXPECT_EQ(list[5].num("selected"), 1);
    EXPECT_EQ(list[5].num("top"), 1);
    // The layer's own index counts from 0, unlike the journal's.
    EXPECT_EQ(ui->selection(w, 1), 0);
}

// A click only selects its row; Enter or a double click then accepts the list. The double click
// brings its selection first, so the program can read the row when kAccepted comes. Delete reaches
// the program as kAlertKey on the list.
TEST_F(JournalControls, EnterAndADoubleClickModifyDeleteIsTheProgramsKey) {
    auto seen = run({"ligne 4", "entree", "double-clic ligne 2", "touche suppr", "Annuler"});
    const std::vector<Seen> expected = {
        {kNewSelection, 1, kLeftClick}, {kAccepted, 1, kKeyEnter},
        {kNewSelection, 1, kLeftClick}, {kAccepted, 1, kLeftDoubleClick},
        {kAlertKey, 1, kKeyDelete},     {kSelected, 7, 0},
        {kAccepted, 7, kLeftClick},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(JournalControls, EnterOnAListWithoutSelectionPressesTheDefaultButton) {
    // Emptied before the window opens, so there is no row to select. Down then does nothing in
    // silence, while "ligne 1" names a row that does not exist and is logged as ignored.
    rows.resize(0);
    auto seen = run({"touche bas", "ligne 1", "entree"});
    ASSERT_EQ(seen.size(), 2u);
    // The focus moves from the list to OK before the button is accepted, and the accepted event
    // keeps Enter as its key.
    EXPECT_EQ(seen[0], (Seen{kSelected, 6, 0}));
    EXPECT_EQ(seen[1], (Seen{kAccepted, 6, kKeyEnter}));
    auto ignored = lines("ignored");
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0].str("reason"), "no such row");
    auto list = lines("list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].num("rows"), 0);
    EXPECT_EQ(list[0].num("top"), 0);
}

// The first text is cut to "Anniversai" and Backspace leaves "Anniversa". The second "saisir"
// replaces what is there instead of adding to it, so the variable ends with 4 characters and 10 -
// 4 = 6 remain.
TEST_F(JournalControls, TypedTextIsWrittenBackCutAtItsLength) {
    auto seen =
        run({"saisir Anniversaire de Paul", "touche retour", "tab", "saisir F\xC3\xAAte", "OK"});
    EXPECT_EQ(values.entered(), "F\xEAte");  // Windows-1252 in the variable
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Seen{kSelected, 3, 0}));
    EXPECT_EQ(seen[1], (Seen{kChanged, 3, kLeftClick}));
    EXPECT_EQ(seen[2], (Seen{kChanged, 3, kKeyBackspace}));
    EXPECT_EQ(lines("beep").size(), 1u);  // "Anniversaire de Paul" is 20 for 10
    auto display = lines("display");
    ASSERT_GE(display.size(), 2u);
    EXPECT_EQ(display[0].control("controls", 3), "Anniversai");  // under its picture, s10
    EXPECT_EQ(display[1].control("controls", 3), "Anniversa ");
    EXPECT_EQ(ui->remaining(w, 3), 6);
    // A list has no text to fill, so the answer is 0.
    EXPECT_EQ(ui->remaining(w, 1), 0);
}

TEST_F(JournalControls, TheComboAndTheCheckBoxWriteBackAndSay) {
    // The box starts unticked. The first "cocher" ticks it, the second finds it ticked and brings
    // no event, then Space unticks it and ticks it again: three accepted events and a final value
    // of 1.
    auto seen =
        run({"choisir Chaque mois", "touche espace", "touche haut", "cocher Tr\xC3\xA8s important",
             "cocher Tr\xC3\xA8s important", "touche espace", "touche espace", "OK"});
    EXPECT_EQ(values.kind, 0);  // Chaque mois, Space wrapping to Une seule fois, Up stopping
    EXPECT_EQ(values.important, 1);
    const std::vector<Seen> expected = {
        {kSelected, 4, 0},
        {kNewSelection, 4, kLeftClick},
        {kNewSelection, 4, kKeySpace},  // wraps round to the first choice
        {kSelected, 5, 0},
        {kAccepted, 5, kLeftClick},
        {kAccepted, 5, kKeySpace},
        {kAccepted, 5, kKeySpace},
        {kSelected, 6, 0},
        {kAccepted, 6, kLeftClick},
    };
    // "touche haut" on the first choice changed nothing; the second "cocher" neither.
    EXPECT_EQ(seen, expected);
    (void)expected;
}

TEST_F(JournalControls, AnswersThatFitNoControlAreIgnored) {
    run({"ligne 0", "choisir Chaque jour", "cocher Rien", "saisir", "fichier /tmp/x", "OK"});
    auto ignored = lines("ignored");
    // Five odd answers but four lines: "saisir" without a text is not refused.
    ASSERT_EQ(ignored.size(), 4u);
    EXPECT_EQ(ignored[0].str("reason"), "not a row number");
    EXPECT_EQ(ignored[1].str("reason"), "no combo offers this choice");
    EXPECT_EQ(ignored[2].str("reason"), "no such check box in this window");
    EXPECT_EQ(ignored[3].str("reason"), "no file chooser is open");
}

// Does without run(), because the program has to act between the opening and the first event.
TEST_F(JournalControls, TheProgramMovesTheSelectionAndChangesTheRowsWithoutEvents) {
    std::vector<std::string> script = {"OK"};
    ui = std::make_unique<JournalWindowLayer>(script, out, noon());
    w = ui->create(testsupport::control_window(), values.variables());
    ui->set_rows(w, 1, &rows);
    ui->open(w);
    ui->set_selection(w, 1, 4999);
    EXPECT_EQ(ui->selection(w, 1), 4999);
    rows.resize(10);
    // Tells the layer that the count has changed: the selection at 4999 is brought back to the
    // last of the ten rows, index 9.
    ui->rows_changed(w, 1);
    EXPECT_EQ(ui->selection(w, 1), 9);
    ui->set_selection(w, 1, -1);
    EXPECT_EQ(ui->selection(w, 1), -1);
    EXPECT_EQ(ui->selection(w, 3), -1);  // not a list
    std::vector<int> events;
    while (ui->next_event(w)) {
        events.push_back(ui->event());
        if (ui->event() == kAccepted) ui->post(w, kCloseWindow);
    }
    // No kNewSelection among these: a move made by the program is written in the journal but not
    // sent back to it as an event.
    EXPECT_EQ(events,
              (std::vector<int>{kOpenWindow, kGainFocus, kSelected, kAccepted, kCloseWindow}));
    auto list = lines("list");
    // The opening, the selection set, the rows changed and the selection cleared.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].num("selected"), 5000);
    EXPECT_EQ(list[2].num("rows"), 10);
    EXPECT_EQ(list[2].num("selected"), 10);
    EXPECT_EQ(list[2].num("top"), 2);  // the last row on the page of 9
    EXPECT_EQ(list[3].num("selected"), 0);
}

// A typed name goes through the same rules as in a real answer: "export" takes the folder and the
// filter's extension, and an absolute path keeps its own folder. Annuler and Escape give up at
// once, so the "fichier x" after Escape is not read and not counted as ignored. Enter is refused
// here and the chooser goes on to the next answer.
TEST(JournalFileChooser, AScriptAnswersOrGivesUp) {
    FileRequest r;
    r.mode = FileRequest::Mode::Save;
    r.title = "Exporter l'agenda";
    r.filters = {{"Agenda CSV (*.csv)", "*.csv"}};
    r.folder = "/dossier";
    r.name = "agenda.csv";
    struct Case {
        std::vector<std::string> script;
        std::optional<std::filesystem::path> answer;
        // True when the script ran out and the layer gave up in its place, which tells this from
        // an Annuler in the script.
        bool by_default;
        std::size_t ignored;
    };
    const Case cases[] = {
        {{"fichier export"}, std::filesystem::path("/dossier/export.csv"), false, 0},
        {{"attendre 5", "fichier /ailleurs/a.csv"},
         std::filesystem::path("/ailleurs/a.csv"),
         false,
         0},
        {{"Annuler"}, std::nullopt, false, 0},
        {{"echap", "fichier x"}, std::nullopt, false, 0},
        {{"entree", "fichier x"}, std::filesystem::path("/dossier/x.csv"), false, 1},
        {{}, std::nullopt, true, 0},
    };
    for (const Case& c : cases) {
        // A new stream and a new layer for each case, so that the single "chooser" line belongs to
        // this case.
        std::ostringstream out;
        JournalWindowLayer ui(c.script, out, noon());
        ui.set_button_captions({"OK", "&Oui", "&Non", "A&bandonner",
                                "&R\xE9"
                                "essayer",
                                "&Ignorer", "Annuler", "Aid&e"});
        EXPECT_EQ(ui.choose_file(r), c.answer) << c.script.size();
        std::vector<Entry> chooser, ignored;
        for (auto& e : parse_journal(out.str())) {
            if (e.type() == "chooser") chooser.push_back(e);
            if (e.type() == "ignored") ignored.push_back(e);
        }
        ASSERT_EQ(chooser.size(), 1u);
        EXPECT_EQ(chooser[0].str("mode"), "save");
        EXPECT_EQ(chooser[0].str("title"), "Exporter l'agenda");
        EXPECT_EQ(chooser[0].strings("filters"), std::vector<std::string>{"Agenda CSV (*.csv)"});
        EXPECT_EQ(chooser[0].str("name"), "agenda.csv");
        // Giving up also writes its line, with this flag false.
        EXPECT_EQ(chooser[0].flag("chosen"), c.answer.has_value());
        EXPECT_EQ(chooser[0].flag("by_default"), c.by_default);
        EXPECT_EQ(ignored.size(), c.ignored);
    }
}

}  // namespace
}  // namespace rt::ui::journal
