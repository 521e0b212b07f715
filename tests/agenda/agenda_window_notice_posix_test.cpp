// The days of notice of the event dialog and the look back on missed days of the agenda
// window, through the real editor on the journal screen: each gesture is checked against what
// the command line's `--avant`, `lister` and `rattrapage` say.

#include <fstream>
#include <thread>

#include "agenda_window_fixture.h"

namespace {

using namespace agenda_window_test;
using namespace std::chrono_literals;

// The box's text and the command line's message compared with their blanks alike: the command
// line's no-break spaces are its French spacing.
std::string plain(std::string text) {
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        text.replace(at, 2, " ");
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The command line's error without the program's name and its kind.
std::string error_words(const std::string& err) {
    const std::string head = "rappelette-agenda : erreur : ";
    std::string s = plain(err);
    EXPECT_EQ(s.rfind(head, 0), 0u) << s;
    return s.substr(head.size());
}

constexpr const char* kLookBack = "Rattraper les jours où l'ordinateur est resté éteint";

class WindowNotice : public AgendaWindow {
protected:
    // The event dialog's Ajouter… filled: date, the repetition, the text, then the days of
    // notice typed in the field after it (nothing typed when `days` is null).
    static std::string added(const char* date, const char* kind, const char* text,
                             const char* days) {
        std::string s = std::string("Ajouter…\nsaisir ") + date + "\nchoisir " + kind +
                        "\ntab\ntab\nsaisir " + text + "\n";
        if (days) s += std::string("tab\nsaisir ") + days + "\n";
        return s + "OK\n";
    }
    // The code `lister` shows for event n° 1 of `folder`.
    std::string first_code(const std::filesystem::path& folder = {}) {
        const std::string l = editor({"lister"}, "", folder).out;
        const auto line = l.find("\n    1  ");
        if (line == std::string::npos) return "(absent) " + l;
        std::string code = l.substr(line + 8 + 12, 10);
        code.erase(code.find_last_not_of(' ') + 1);
        return code;
    }
    std::string look_back() { return editor({"rattrapage"}).out; }
    // `rattrapage N` as the command line reports it, from a folder of its own.
    std::string look_back_of(const std::string& days) {
        const auto other = root_ / ("rattrapage-" + days);
        std::filesystem::create_directories(other);
        EXPECT_EQ(editor({"rattrapage", days}, "", other).code, 0);
        return editor({"rattrapage"}, "", other).out;
    }
};

TEST_F(WindowNotice, TheDaysOfNoticeAreStoredAsAvantStoresThem) {
    struct Case {
        const char* typed;  // null: the field left as it opens
        const char* avant;  // the same on the command line; null: no --avant
        const char* code;
        const char* cell;
    };
    const Case cases[] = {
        {nullptr, nullptr, "a", "Chaque année"},
        {"0", "0", "a", "Chaque année"},
        {"1", "1", "a-1", "Chaque année, 1 j avant"},
        {"3", "3", "a-3", "Chaque année, 3 j avant"},
        {"365", "365", "a-365", "Chaque année, 365 j avant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(rien)");
        std::filesystem::remove_all(agenda_);
        std::filesystem::create_directories(agenda_);
        auto boxes = window(added("25/12/2020", "Chaque année", "Noël", c.typed) + "Fermer\n");
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
        EXPECT_EQ(first_code(), c.code);
        ASSERT_EQ(last_list_.num("rows"), 1);
        EXPECT_EQ(last_list_.v.members.at("shown").items[0].items[1].text, c.cell);
        // The command line makes the same event of the same words.
        const auto other = root_ / "cli";
        std::filesystem::remove_all(other);
        std::filesystem::create_directories(other);
        std::vector<std::string> args = {"ajouter", "25/12/2020", "a", "Noël"};
        if (c.avant) args.insert(args.end(), {"--avant", c.avant});
        ASSERT_EQ(editor(args, "", other).code, 0);
        EXPECT_EQ(listed(), editor({"lister"}, "", other).out);
        EXPECT_EQ(editor({"lister", "--large"}).out, editor({"lister", "--large"}, "", other).out);
    }
}

TEST_F(WindowNotice, DaysOfNoticeTheCommandLineRefusesAreRefusedWithItsWords) {
    for (const char* typed : {"400", "366", "-2", "abc", "2j"}) {
        SCOPED_TRACE(typed);
        auto boxes =
            window(added("25/12/2020", "Chaque année", "Noël", typed) + "OK\nAnnuler\nFermer\n");
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        const auto cli = editor({"ajouter", "25/12/2020", "a", "Noël", "--avant", typed});
        EXPECT_EQ(cli.code, 2) << cli.err;
        std::string said = error_words(cli.err);
        ASSERT_EQ(said.rfind("--avant : ", 0), 0u) << said;
        EXPECT_EQ(plain(boxes[0]), "Prévenir … jours avant : " + said.substr(10));
        EXPECT_EQ(last_list_.num("rows"), 0);  // nothing added
    }
    EXPECT_FALSE(contains(listed(), "Noël"));
}

TEST_F(WindowNotice, ModifyKeepsTheNoticeUnlessItIsChangedThere) {
    ASSERT_EQ(editor({"ajouter", "05/03/2021", "a!", "Anniversaire de Léa", "--avant", "10"}).code,
              0);
    // The text only: the code stays whole.
    window("ligne 1\nentree\ntab\ntab\ntab\nsaisir Anniversaire de Léa (cadeau)\nOK\nFermer\n");
    EXPECT_EQ(first_code(), "a!-10");
    EXPECT_TRUE(contains(listed(), "(cadeau)"));
    // The field shows the event's days.
    bool shown = false;
    for (const auto& e : entries_) {
        if (e.type() == "open" && e.control("controls", 12) == "10 ") shown = true;
    }
    EXPECT_TRUE(shown);
    // Another repetition keeps the days with it.
    window("ligne 1\nentree\ntab\nchoisir Chaque mois\nOK\nOui\nFermer\n");
    EXPECT_EQ(first_code(), "m!-10");
    // The days alone change, as « modifier --avant » changes them.
    window("ligne 1\nentree\ntab\ntab\ntab\ntab\nsaisir 2\nOK\nOui\nFermer\n");
    EXPECT_EQ(first_code(), "m!-2");
    // Emptied, the event is announced on its day only.
    window("ligne 1\nentree\ntab\ntab\ntab\ntab\nsaisir\nOK\nOui\nFermer\n");
    EXPECT_EQ(first_code(), "m!");
    ASSERT_EQ(editor({"modifier", "1", "--avant", "2"}).code, 0);
    EXPECT_EQ(first_code(), "m!-2");
    // And the window's change is undone as any other.
    window("ligne 1\nentree\ntab\ntab\ntab\ntab\nsaisir 7\nOK\nOui\nFermer\n");
    EXPECT_EQ(first_code(), "m!-7");
    ASSERT_EQ(editor({"annuler"}).code, 0);
    EXPECT_EQ(first_code(), "m!-2");
}

// A code no rule reads takes no notice, as « modifier --avant » refuses it; the window says to
// choose the repetition, which gives a code that takes one.
TEST_F(WindowNotice, NoNoticeOnACodeNoRuleReadsUntilARepetitionIsChosen) {
    ASSERT_EQ(editor({"ajouter", "01/01/2020", "x", "Truc"}).code, 0);
    auto boxes = window("ligne 1\nentree\ntab\ntab\ntab\ntab\nsaisir 3\nOK\nOK\nAnnuler\nFermer\n");
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    EXPECT_TRUE(contains(plain(boxes[0]),
                         "le code « x » de cet évènement n'est compris par aucune "
                         "règle de Rappelette"))
        << boxes[0];
    EXPECT_EQ(first_code(), "x");
    EXPECT_NE(editor({"modifier", "1", "--avant", "3"}).code, 0);
    // Chosen, the repetition takes the days with it.
    window("ligne 1\nentree\ntab\nchoisir Chaque année\ntab\ntab\ntab\nsaisir 3\nOK\nFermer\n");
    EXPECT_EQ(first_code(), "a-3");
}

TEST_F(WindowNotice, TheLookBackBoxIsTheRattrapageCommand) {
    EXPECT_EQ(look_back(), look_back_of("0"));
    // Ticked with nothing else: 7 days, as « rattrapage 7 ».
    window(std::string("cocher ") + kLookBack + "\nFermer\n");
    EXPECT_EQ(look_back(), look_back_of("7"));
    // The days typed are taken when the user moves on, or when the window closes.
    struct Case {
        const char* script;
        const char* days;  // what « rattrapage » then says
    };
    const std::string to_days = std::string("cocher ") + kLookBack + "\ntab\n";
    const Case cases[] = {
        {"saisir 14\ntab\n", "14"}, {"saisir 30\n", "30"},    {"saisir 365\ntab\n", "365"},
        {"saisir 1\ntab\n", "1"},   {"saisir 0\ntab\n", "0"},  // 0 is none, the box is cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto boxes = window(to_days + c.script + "Fermer\n");
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
        EXPECT_EQ(look_back(), look_back_of(c.days));
    }
    // Set on the command line, the window shows it ticked with its days, and clears it.
    ASSERT_EQ(editor({"rattrapage", "5"}).code, 0);
    window(std::string("decocher ") + kLookBack + "\nFermer\n");
    bool ticked = false;
    for (const auto& e : entries_) {
        if (e.type() == "open" && e.control("controls", 19).rfind("[x] ", 0) == 0 &&
            e.control("controls", 20) == "5  ") {
            ticked = true;
        }
    }
    EXPECT_TRUE(ticked);
    EXPECT_EQ(look_back(), look_back_of("0"));
    // Days typed while it is off wait for the tick.
    window(std::string("decocher ") + kLookBack + "\ntab\nsaisir 21\ntab\nFermer\n");
    EXPECT_EQ(look_back(), look_back_of("0"));
    window(std::string("decocher ") + kLookBack + "\ntab\nsaisir 21\ncocher " + kLookBack +
           "\nFermer\n");
    EXPECT_EQ(look_back(), look_back_of("21"));
}

TEST_F(WindowNotice, LookBackDaysTheCommandLineRefusesAreRefusedWithItsWords) {
    ASSERT_EQ(editor({"rattrapage", "10"}).code, 0);
    const std::string before = look_back();
    for (const char* typed : {"400", "-1", "abc"}) {
        SCOPED_TRACE(typed);
        auto boxes = window(std::string("cocher ") + kLookBack + "\ntab\nsaisir " + typed +
                            "\ntab\nOK\nFermer\n");
        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        const auto cli = editor({"rattrapage", typed});
        EXPECT_EQ(cli.code, 2);
        EXPECT_EQ(plain(boxes[0]), "Rattrapage : " + error_words(cli.err));
        EXPECT_EQ(look_back(), before);
    }
}

TEST_F(WindowNotice, WhileTheReminderHoldsTheSettingsTheBoxIsRefusedAndShowsThemAsTheyStand) {
    ASSERT_EQ(editor({"rattrapage", "0"}).code, 0);
    const auto ready = scratch_ / "ready", stop = scratch_ / "stop";
    testsupport::ChildOptions o;
    o.working_dir = agenda_;
    testsupport::ChildProcess peer(
        {testsupport::built_program("tests/agenda/agenda_peer").string(), agenda_.string(),
         "RAPPELS", "22", "0", ready.string(), stop.string()},
        o);
    ASSERT_TRUE(peer.started());
    for (int i = 0; i < 4000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(read_whole_file(ready), "0\n");
    auto boxes = window(std::string("cocher ") + kLookBack + "\nOK\nFermer\n");
    const auto cli = editor({"rattrapage", "7"});
    std::ofstream(stop) << "stop\n";
    peer.finish(20s);
    EXPECT_EQ(cli.code, 1);
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
    std::string said = cli.err;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    const std::string name = "rappelette-agenda\xC2\xA0: ";
    ASSERT_EQ(said.rfind(name, 0), 0u) << said;
    EXPECT_EQ(boxes[0], said.substr(name.size()));
    // The box was cleared again: the settings say no look back.
    bool cleared = false;
    for (const auto& e : entries_) {
        if (e.type() == "display" && e.control("controls", 19).rfind("[ ] ", 0) == 0) {
            cleared = true;
        }
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(look_back(), look_back_of("0"));
}

}  // namespace
