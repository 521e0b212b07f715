// The agenda window's Importer…, Exporter…, re-check interval and undo, through the real editor
// on the journal screen; each compared with what the command line does on its own agenda.

#include <sstream>

#include "agenda_window_fixture.h"

namespace {

using namespace agenda_window_test;
using testsupport::read_whole_file;

// What the command line wrote on standard error, each line without the program's name: the
// words the window shows in its boxes.
std::string without_name(const std::string& err) {
    const std::string name = "rappelette-agenda\xC2\xA0: ";
    std::istringstream in(err);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) == 0) line.erase(0, name.size());
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

// `text` with French spacing's no-break blanks as plain ones, for the tests' own literals.
std::string plain(std::string text) {
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        text.replace(at, 2, " ");
    }
    return text;
}

class WindowExchange : public AgendaWindow {
protected:
    void SetUp() override {
        AgendaWindow::SetUp();
        std::filesystem::create_directories(other_);
    }
    // The text the window's control `n` showed when the window opened.
    std::string shown_at_open(int n) const {
        for (const auto& e : entries_) {
            if (e.type() != "open" || e.str("procedure") != "AGENDA") continue;
            std::string text = e.control("controls", n);
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        }
        return "(no window)";
    }
    std::filesystem::path other_ = root_ / "autre";  // an agenda the command line alone fills
};

TEST_F(WindowExchange, ImportGivesTheCommandLinesReportOfWhatWasAddedAndWhichLinesWereRefused) {
    const auto file = scratch_ / "mixte.csv";
    std::ofstream(file, std::ios::binary) << "date;code;texte\n"
                                             "01/03/2025;u;bon\n"
                                             "31/02/2025;u;mauvaise date\n"
                                             "03/03/2025;trop-long!;code\n"
                                             "04/03/2025;a;bon aussi\n";
    auto boxes = window("Importer…\nfichier " + file.string() + "\nOK\nFermer\n");
    ASSERT_EQ(boxes.size(), 1u);
    const auto cli = editor({"importer", "--partiel", file.string()}, "", other_);
    ASSERT_EQ(cli.code, 0) << cli.err;
    EXPECT_EQ(boxes[0], without_name(cli.err));
    EXPECT_TRUE(contains(plain(boxes[0]), "2 évènement(s) importé(s)")) << boxes[0];
    EXPECT_TRUE(contains(plain(boxes[0]), "ligne 3 : « 31/02/2025 » : cette date n'existe pas"))
        << boxes[0];
    EXPECT_TRUE(contains(plain(boxes[0]), "ligne 4 : le code « trop-long! »")) << boxes[0];
    EXPECT_EQ(listed(), editor({"lister"}, "", other_).out);
    // The list shows them at once.
    EXPECT_EQ(last_list_.num("rows"), 2);

    // A file with nothing to read is refused with the same words, and the agenda kept.
    const auto empty = scratch_ / "vide.csv";
    std::ofstream(empty, std::ios::binary) << "date;code;texte\n";
    boxes = window("Importer…\nfichier " + empty.string() + "\nOK\nFermer\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], without_name(editor({"importer", empty.string()}, "", other_).err));
    EXPECT_EQ(last_list_.num("rows"), 2);
    // Giving up in the chooser imports nothing and says nothing.
    boxes = window("Importer…\nAnnuler\nFermer\n");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    EXPECT_EQ(last_list_.num("rows"), 2);
}

TEST_F(WindowExchange, ExportWritesWhatTheCommandLineWritesInTheFormatOfTheName) {
    ASSERT_EQ(editor({"ajouter", "14/07/2020", "a", "Fête nationale"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u!", "Dentiste ; 10 h"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "14/07/2020", "a", "Fête nationale"}, "", other_).code, 0);
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u!", "Dentiste ; 10 h"}, "", other_).code, 0);
    // iCalendar stamps the time of the export: that line aside, the files are the same.
    auto unstamped = [](std::string text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("DTSTAMP:", 0) != 0) out += line + "\n";
        }
        return out;
    };
    struct Case {
        std::string typed, written;
    };
    for (const Case& c : {Case{"agenda.csv", "agenda.csv"}, Case{"agenda.ics", "agenda.ics"},
                          Case{"sans-extension", "sans-extension.csv"}}) {
        const auto target = scratch_ / c.written;
        auto boxes =
            window("Exporter…\nfichier " + (scratch_ / c.typed).string() + "\nOK\nFermer\n");
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        const auto reference = root_ / ("reference-" + c.written);
        const auto cli = editor({"exporter", reference.string()}, "", other_);
        ASSERT_EQ(cli.code, 0) << cli.err;
        EXPECT_EQ(plain(boxes[0]), "2 évènement(s) exporté(s) dans " + target.string()) << c.typed;
        EXPECT_EQ(unstamped(read_whole_file(target)), unstamped(read_whole_file(reference)))
            << c.typed;
    }
    // The chooser proposes a CSV name first, in the agenda's folder.
    window("Exporter…\nAnnuler\nFermer\n");
    bool asked = false;
    for (const auto& e : entries_) {
        if (e.type() != "chooser") continue;
        asked = true;
        EXPECT_EQ(e.str("mode"), "save");
        EXPECT_EQ(e.str("name"), "agenda.csv");
        EXPECT_EQ(e.str("folder"), agenda_.string());
        EXPECT_FALSE(e.flag("chosen"));
    }
    EXPECT_TRUE(asked);
    // The agenda's own file is never an export's target.
    auto boxes =
        window("Exporter…\nfichier " + (agenda_ / "EPHEMERI.rpl").string() + "\nOK\nFermer\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(contains(plain(boxes[0]), "l'export le remplacerait et le détruirait")) << boxes[0];
    EXPECT_TRUE(contains(listed(), "Dentiste"));
}

TEST_F(WindowExchange, TheIntervalIsShownInWordsAndChangedAsTheCommandLineChangesIt) {
    struct Case {
        std::string typed;
        std::string words;  // the window's words afterwards
        bool taken;
    };
    window("Fermer\n");
    EXPECT_EQ(shown_at_open(17), "jamais");
    for (const Case& c :
         {Case{"1h30", "toutes les 1 h 30 min", true}, Case{"45m", "toutes les 45 min", true},
          Case{"1h2x", "toutes les 45 min", false}, Case{"0", "jamais", true}}) {
        auto boxes = window("Changer…\nsaisir " + c.typed + "\nOK\n" +
                            (c.taken ? "" : "OK\nAnnuler\n") + "Fermer\n");
        const auto cli = editor({"intervalle", c.typed}, "", other_);
        if (c.taken) {
            EXPECT_TRUE(boxes.empty()) << c.typed << testing::PrintToString(boxes);
            EXPECT_EQ(editor({"intervalle"}).out, editor({"intervalle"}, "", other_).out)
                << c.typed;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.typed;
            const std::string said = plain(without_name(cli.err));
            // The command line's words, named as the dialog names its field.
            EXPECT_EQ(plain(boxes[0]), "Intervalle : " + said.substr(said.find(" : ") + 3)) << said;
            EXPECT_NE(cli.code, 0);
        }
        window("Fermer\n");
        EXPECT_EQ(shown_at_open(17), c.words) << c.typed;
    }
}

TEST_F(WindowExchange, AChangeMadeInTheWindowIsUndoneByTheCommandLineAndTheOtherWayRound) {
    struct Case {
        std::string gesture;  // in the window
        std::string undone;   // what `annuler` says it undid
        std::string listed;   // a text `lister` shows afterwards
        std::string gone;     // a text it no longer shows
    };
    for (const Case& c : {
             Case{"ligne 1\nSupprimer\nOui\n", "suppression annulée", "Réunion", ""},
             Case{"ligne 1\nentree\ntab\ntab\ntab\nsaisir Réunion déplacée\nOK\n",
                  "changement annulé", "Réunion", "déplacée"},
             Case{"Ajouter…\nsaisir 01/06/2025\ntab\ntab\ntab\nsaisir Piscine\nOK\n",
                  "ajout annulé", "Réunion", "Piscine"},
         }) {
        std::filesystem::remove_all(agenda_);
        std::filesystem::create_directories(agenda_);
        ASSERT_EQ(editor({"ajouter", "01/01/2026", "u", "Réunion"}).code, 0);
        window(c.gesture + "Fermer\n");
        const auto undo = editor({"annuler"});
        EXPECT_EQ(undo.code, 0) << undo.err;
        EXPECT_TRUE(contains(undo.err, c.undone)) << undo.err;
        const auto l = listed();
        EXPECT_TRUE(contains(l, c.listed)) << l;
        if (!c.gone.empty()) {
            EXPECT_FALSE(contains(l, c.gone)) << l;
        }
        // Once only: a second undo has nothing left.
        EXPECT_NE(editor({"annuler"}).code, 0);
    }
    // A deletion on the command line is undone by the window's button, told in its status line.
    ASSERT_EQ(editor({"supprimer", "1"}).code, 0);
    auto boxes = window("Annuler le dernier changement\nFermer\n");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    EXPECT_TRUE(contains(listed(), "Réunion"));
    bool told = false;
    for (const auto& e : entries_) {
        if (e.type() == "display" && contains(e.control("controls", 10), "Suppression annulée")) {
            told = true;
        }
    }
    EXPECT_TRUE(told);
    // Nothing kept: the command line's words in a box.
    boxes = window("Annuler le dernier changement\nOK\nFermer\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], without_name(editor({"annuler"}).err));
}

TEST_F(WindowExchange, AChangeWhoseUndoCannotBeKeptIsDoneAndSaysSo) {
    ASSERT_EQ(editor({"ajouter", "01/01/2026", "u", "Réunion"}).code, 0);
    ASSERT_EQ(editor({"ajouter", "02/01/2026", "u", "Cinéma"}).code, 0);
    // A folder where the image goes: it can be neither replaced nor removed.
    std::filesystem::remove(agenda_ / "EPHEMERI.annuler");
    std::filesystem::create_directories(agenda_ / "EPHEMERI.annuler" / "dedans");
    auto boxes = window("ligne 1\nSupprimer\nOui\nOK\nFermer\n");
    ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
    EXPECT_TRUE(contains(plain(boxes[1]), "« annuler » ne pourra pas défaire ce changement"))
        << boxes[1];
    const auto l = listed();
    EXPECT_FALSE(contains(l, "Réunion")) << l;
    EXPECT_TRUE(contains(l, "Cinéma")) << l;
}

}  // namespace
