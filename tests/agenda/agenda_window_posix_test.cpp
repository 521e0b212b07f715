// The agenda window through the real editor on the journal screen: scripts drive each gesture,
// then the command line reads the agenda back.

#include <sstream>
#include <thread>

#include "agenda_window_fixture.h"

namespace {

using namespace agenda_window_test;
using namespace std::chrono_literals;
using testsupport::read_whole_file;

// Each window() call runs one script against the editor and returns the texts of the boxes it
// raised, so the number of boxes shows which steps asked something. The steps build on one
// another: the rows that later scripts select depend on what the earlier ones saved or deleted.
TEST_F(AgendaWindow, AddWithAWarningAcceptedModifyDeleteAndUndo) {
    auto boxes = window(
        "Ajouter…\nsaisir 25/12/2020\nchoisir Chaque année\ncocher Très important\ntab\n"
        "saisir Noël en famille\nOK\n"
        "Ajouter…\nsaisir 31/01/2021\nchoisir Chaque mois\ntab\ntab\nsaisir Loyer\nOK\nOui\n"
        "Fermer\n");
    // Of the two additions, the yearly one of 25/12 saves without a question. The monthly one on
    // the 31st asks, and the « Oui » of the script answers it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(contains(boxes[0], "un évènement mensuel du 31 n'est pas annoncé"))
        << testing::PrintToString(boxes);
    EXPECT_TRUE(contains(boxes[0], "Enregistrer quand même ?"));
    auto l = listed();
    // The code joins the rule and the importance: « Chaque année » with the box ticked gives "a!".
    // The monthly event was left unticked, so a blank follows its "m".
    EXPECT_TRUE(contains(l, "25/12/2020  a!") && contains(l, "Noël en famille")) << l;
    EXPECT_TRUE(contains(l, "31/01/2021  m ") && contains(l, "Loyer")) << l;

    // A warning refused saves nothing.
    window(
        "Ajouter…\nsaisir 29/02/2024\nchoisir Chaque année\ntab\ntab\nsaisir Bissextile\nOK\n"
        "Non\nAnnuler\nFermer\n");
    // « Non » leads back to the event dialog, not to the list, which is why the script still needs
    // Annuler before Fermer.
    EXPECT_FALSE(contains(listed(), "Bissextile"));

    // Modify the second row by Enter on it: the text only; the code stays.
    window(
        "ligne 2\nentree\ntab\ntab\ntab\nsaisir Loyer de l'appartement\n"
        "OK\nOui\nFermer\n");
    l = listed();
    EXPECT_TRUE(contains(l, "31/01/2021  m ") && contains(l, "Loyer de l'appartement")) << l;

    // Delete asks, then the undo puts it back.
    boxes = window("ligne 1\nSupprimer\nOui\nFermer\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Supprimer l'évènement « Noël en famille » du 25/12/2020 ?");
    EXPECT_FALSE(contains(listed(), "Noël"));
    // With Noël gone the rent is the one event left, so row 1 now means that one. The undo is
    // given in the same run of the window as the deletion it takes back.
    window("ligne 1\nSupprimer\nOui\nAnnuler le dernier changement\nFermer\n");
    l = listed();
    EXPECT_TRUE(contains(l, "Loyer de l'appartement")) << l;
    // « Non » keeps it.
    window("ligne 1\nSupprimer\nNon\nFermer\n");
    EXPECT_TRUE(contains(listed(), "Loyer de l'appartement"));
}

// Each warning `ajouter` gives is a sentence of the box, in a paragraph of its own, with none of
// the command line's way of naming the event.
TEST_F(AgendaWindow, TheWarningsAreTheCommandLinesWordedAsSentencesOfTheBox) {
    auto boxes = window(
        "Ajouter…\nsaisir 30/04/2025\nchoisir Chaque mois\ntab\ntab\nsaisir Facture\nOK\nOui\n"
        "Fermer\n");
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    // The command line adds the same event in a folder of its own. There it is the first event,
    // which the "n° 1" of the expected prefix relies on, and it meets no twin left by the window.
    const std::filesystem::path other = root_ / "autre";
    std::filesystem::create_directories(other);
    const auto cli = editor({"ajouter", "30/04/2025", "m", "Facture"}, "", other);
    ASSERT_EQ(cli.code, 0) << cli.err;
    // "rappelette-agenda : attention : évènement n° 1 : CLAUSE" on the command line.
    const std::string head =
        "rappelette-agenda\xC2\xA0: attention\xC2\xA0: \xC3\xA9v\xC3\xA8nement n\xC2\xB0\xC2\xA0"
        "1\xC2\xA0: ";
    std::istringstream lines(cli.err);
    std::string line, expected;
    int warnings = 0;
    while (std::getline(lines, line)) {
        // rfind from position 0 is a starts-with test. It has to hold before the prefix is cut off
        // by its length on the next line.
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        // A command line warning "… évènement n° 1 : CLAUSE" becomes "Attention : CLAUSE." and a
        // blank line, the paragraph the box is expected to hold.
        expected += "Attention\xC2\xA0: " + line.substr(head.size()) + ".\n\n";
        ++warnings;
    }
    EXPECT_EQ(warnings, 2) << cli.err;  // the 30th, and the 30/03 before its date
    // The whole text is compared, so the order of the warnings and the blank lines between them
    // count as well as the words.
    EXPECT_EQ(boxes[0], expected + "Enregistrer quand même ?");
    EXPECT_FALSE(contains(boxes[0], "Cet évènement")) << boxes[0];
    EXPECT_TRUE(contains(listed(), "30/04/2025  m ")) << listed();
}

// An event the agenda holds already is added only on « Oui », as `ajouter --double` would.
TEST_F(AgendaWindow, AnIdenticalEventIsAddedOnlyWhenTheUserSaysSo) {
    // This event comes first so that Muguet is number 2, the number the question must quote.
    ASSERT_EQ(editor({"ajouter", "14/07/2020", "a", "Fête nationale"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "01/05/2020", "a", "Muguet"}).code, 0);
    // The script stops right after OK, with the question still open, so that the loop can append a
    // different answer to it.
    const std::string same =
        "Ajouter…\nsaisir 01/05/2020\nchoisir Chaque année\ntab\ntab\nsaisir Muguet\nOK\n";
    const std::string question =
        "Un évènement identique existe déjà (n\xC2\xB0\xC2\xA0"
        "2). L'ajouter quand même ?";
    struct Case {
        const char* answer;  // to the question; Entrée takes its default
        int events;
    };
    // The order of the cases matters, since they share one agenda: both refusals leave 2 events,
    // then « Oui » makes 3. Entrée giving 2 shows that the default answer is no.
    for (const Case& c : {Case{"Non\n", 2}, Case{"entree\n", 2}, Case{"Oui\n", 3}}) {
        SCOPED_TRACE(c.answer);
        auto boxes = window(same + c.answer + "Fermer\n");
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        EXPECT_EQ(boxes[0], question);
        EXPECT_EQ(last_list_.num("rows"), c.events);
    }
    const auto l = listed();
    // The twin is stored as a new event at the end, number 3, and not merged with number 2.
    EXPECT_TRUE(contains(l, "    3  01/05/2020  a ") && contains(l, "Muguet")) << l;
    // Another text, or another rule, is no twin: no question.
    auto boxes = window(
        "Ajouter…\nsaisir 01/05/2020\nchoisir Une seule fois\ntab\ntab\nsaisir Muguet\nOK\n"
        "Ajouter…\nsaisir 14/07/2020\nchoisir Chaque année\ntab\ntab\nsaisir Défilé\nOK\n"
        "Fermer\n");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    // The three events from before plus the two just added without a question.
    EXPECT_EQ(last_list_.num("rows"), 5);
}

TEST_F(AgendaWindow, SearchIgnoresCaseAndAccentsAndTheOrderByDate) {
    ASSERT_EQ(editor({"ajouter", "03/03/2022", "a", "Fête de Léa"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "01/01/2021", "u", "Réunion"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "02/02/2023", "h", "fete du quartier"}).code, 0);
    // FETE has to find both « Fête de Léa » and « fete du quartier », which differ from it in case
    // and, for the first, in the accent.
    window("saisir FETE\nFermer\n");
    EXPECT_EQ(last_list_.num("rows"), 2);
    window("choisir Par date\nFermer\n");
    // Three rows again: the search typed in the previous run is not kept when the window is opened
    // anew.
    ASSERT_EQ(last_list_.num("rows"), 3);
    const auto& shown = last_list_.v.members.at("shown").items;
    ASSERT_EQ(shown.size(), 3u);
    // In a row, item 0 is the date and item 1 the rule. The events were entered as 2022, 2021,
    // 2023, so by date the yearly one of 2022 moves to the second row and the weekly one of 2023
    // stays third.
    EXPECT_EQ(shown[0].items[0].text, "01/01/2021");
    EXPECT_EQ(shown[1].items[1].text, "Chaque année");
    EXPECT_EQ(shown[2].items[1].text, "Chaque semaine");
}

TEST_F(AgendaWindow, UpcomingDaysAndTheCheckSayWhatTheirCommandsSay) {
    ASSERT_EQ(editor({"ajouter", "06/02/2020", "a", "Anniversaire de Léa"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u!", "Dentiste"}).code, 0);
    auto boxes = window("Prochains jours…\nOK\nVérifier l'agenda…\nOK\nFermer\n");
    ASSERT_EQ(boxes.size(), 2u);
    // The command ends its output with a line end and the box does not, so trailing line feeds are
    // taken off before the exact comparison.
    std::string upcoming = editor({"prochains"}).out;
    while (!upcoming.empty() && upcoming.back() == '\n') upcoming.pop_back();
    EXPECT_EQ(boxes[0], upcoming);
    EXPECT_TRUE(contains(boxes[0], "Anniversaire de Léa") && contains(boxes[0], "Dentiste"))
        << boxes[0];
    const auto check = editor({"verifier"});
    // The box is searched for the first line of the check's output. Without a line feed, find
    // returns npos and substr takes the whole output.
    EXPECT_TRUE(contains(boxes[1], check.out.substr(0, check.out.find('\n')))) << boxes[1];
}

TEST_F(AgendaWindow, TheStartupBoxIsTheDemarrageCommand) {
    // The starting state has to be off, or ticking the box would prove nothing.
    EXPECT_EQ(editor({"demarrage", "etat"}).out, "désactivé\n");
    window("cocher Lancer Rappelette à l'ouverture de session\nFermer\n");
    auto state = editor({"demarrage", "etat"}).out;
    EXPECT_TRUE(contains(state, "activé : ravelot démarre") && contains(state, agenda_.string()))
        << state;
    // The window shows it ticked, and clears it.
    window("Fermer\n");
    auto f = editor({"fenetre"}, "decocher Lancer Rappelette à l'ouverture de session\nFermer\n");
    ASSERT_EQ(f.code, 0);
    bool shown_ticked = false;
    // The "open" entry holds the controls as they stood when the window opened, so the "[x] " is
    // seen there although the same script then clears the box.
    for (const auto& e : testsupport::parse_journal(read_whole_file(journal_))) {
        if (e.type() == "open" && e.control("controls", 13).rfind("[x] ", 0) == 0) {
            shown_ticked = true;
        }
    }
    EXPECT_TRUE(shown_ticked);
    EXPECT_EQ(editor({"demarrage", "etat"}).out, "désactivé\n");
}

TEST_F(AgendaWindow, AChangeWhileTheReminderHoldsTheAgendaIsRefusedWithTheCommandLinesMessage) {
    ASSERT_EQ(editor({"ajouter", "03/03/2022", "a", "Garder"}).code, 0);
    // Two files keep the processes in step: the peer creates the first once it is set, and the
    // test creates the second to let it go.
    const auto ready = scratch_ / "ready", stop = scratch_ / "stop";
    testsupport::ChildOptions o;
    o.working_dir = agenda_;
    testsupport::ChildProcess peer(
        {testsupport::built_program("tests/agenda/agenda_peer").string(), agenda_.string(),
         "EPHEMERI", "22", "0", ready.string(), stop.string()},
        o);
    ASSERT_TRUE(peer.started());
    // Waits at most 4000 times 5 ms, about 20 seconds. If the file never comes, the check of its
    // content below fails.
    for (int i = 0; i < 4000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(read_whole_file(ready), "0\n");
    // Two boxes are expected: the question, answered by « Oui », then the refusal, closed by OK.
    auto boxes = window("ligne 1\nSupprimer\nOui\nOK\nFermer\n");
    // This has to run before the stop file is written, so that the command meets the same held
    // agenda as the window did.
    auto cli = editor({"supprimer", "1"});
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the wait for the peer begins.
    std::ofstream(stop) << "stop\n";
    peer.finish(20s);
    EXPECT_EQ(cli.code, 1);
    ASSERT_EQ(boxes.size(), 2u);
    // The same words as the command line, without the program's name in front.
    std::string said = cli.err;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    const std::string name = "rappelette-agenda\xC2\xA0: ";
    ASSERT_EQ(said.rfind(name, 0), 0u) << said;
    EXPECT_EQ(boxes[1], said.substr(name.size()));
    EXPECT_TRUE(contains(listed(), "Garder"));  // nothing lost
}

}  // namespace
