/*
 * Checks how parse_command_line turns a list of arguments into a command, a folder, options and
 * positional arguments, or into a French error. Two tables drive it: accepted lines are compared
 * part by part, refused ones by a fragment of their message. A result holds either a line or an
 * error, so the tests assert which one before looking inside.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace agenda {
namespace {

using Args = std::vector<std::string>;

// What a line must parse into. An empty folder means that --dossier was not given, and an option
// that takes no value is expected with an empty one.
struct Accepted {
    Args args;
    std::string command;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> options;
    Args positional;
};

class AcceptedLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLine, IsUnderstood) {
    const Accepted& c = GetParam();
    auto r = parse_command_line(c.args);
    ASSERT_TRUE(r.line) << r.error;
    ASSERT_NE(r.line->command, nullptr);
    EXPECT_EQ(r.line->command->name, c.command);
    EXPECT_EQ(r.line->folder, c.folder);
    EXPECT_EQ(r.line->positional, c.positional);
    // Equal counts, with each expected key then found, rule out extra options without depending on
    // their order.
    ASSERT_EQ(r.line->options.size(), c.options.size());
    for (const auto& [k, v] : c.options) {
        ASSERT_TRUE(r.line->has(k)) << k;
        EXPECT_EQ(*r.line->value(k), v);
    }
}

// --dossier may stand before or after the command. An option's value may follow a blank or an
// equals sign, and the first such sign ends the name: "--texte=a=b" gives "a=b". A dash before a
// number does not make an option, so "-5" is a value and "-1" a positional argument.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedLine,
    ::testing::Values(
        Accepted{{"ajouter", "05/02/2025", "a", "Anniversaire"},
                 "ajouter",
                 "",
                 {},
                 {"05/02/2025", "a", "Anniversaire"}},
        Accepted{{"--dossier", "/tmp/x", "lister", "--cle"}, "lister", "/tmp/x", {{"cle", ""}}, {}},
        Accepted{{"lister", "--dossier=/tmp/y"}, "lister", "/tmp/y", {}, {}},
        Accepted{{"ajouter", "--serie", "0", "h", "Tous les dimanches"},
                 "ajouter",
                 "",
                 {{"serie", "0"}},
                 {"h", "Tous les dimanches"}},
        // A text that starts with a dash, after "--".
        Accepted{{"ajouter", "01/01/2025", "u", "--", "-- rappel --"},
                 "ajouter",
                 "",
                 {},
                 {"01/01/2025", "u", "-- rappel --"}},
        Accepted{{"intervalle", "--centiemes", "-5"}, "intervalle", "", {{"centiemes", "-5"}}, {}},
        Accepted{{"modifier", "3", "--texte=a=b", "--couper"},
                 "modifier",
                 "",
                 {{"texte", "a=b"}, {"couper", ""}},
                 {"3"}},
        Accepted{{"supprimer", "-1"}, "supprimer", "", {}, {"-1"}},
        Accepted{{"exporter", "--format", "ics", "sortie.ics"},
                 "exporter",
                 "",
                 {{"format", "ics"}},
                 {"sortie.ics"}}));

struct Refused {
    Args args;
    std::string fragment;  // a part of the French message
};

class RefusedLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedLine, SaysWhy) {
    auto r = parse_command_line(GetParam().args);
    ASSERT_FALSE(r.line);
    EXPECT_NE(r.error.find(GetParam().fragment), std::string::npos) << r.error;
}

// "-x" is refused where "-1" is accepted above. "--cle" belongs to a command and may not precede
// it, unlike --dossier. A text of several words left unquoted arrives as extra arguments, as
// "deux" "mots" shows.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLine,
    ::testing::Values(Refused{{}, "aucune commande"},
                      Refused{{"ajout"}, "commande inconnue « ajout »"},
                      Refused{{"lister", "--date", "x"},
                              "option inconnue « --date » pour « lister »"},
                      Refused{{"--cle", "lister"}, "avant la commande"},
                      Refused{{"supprimer"}, "il manque des arguments"},
                      Refused{{"ajouter", "01/01/2025", "u", "deux", "mots"}, "trop d'arguments"},
                      Refused{{"modifier", "1", "--code"}, "attend une valeur"},
                      Refused{{"lister", "--cle=oui"}, "ne prend pas de valeur"},
                      Refused{{"lister", "--cle", "--cle"}, "donnée deux fois"},
                      Refused{{"--dossier", "a", "--dossier", "b", "lister"}, "deux fois"},
                      Refused{{"lister", "-x"}, "option inconnue « -x »"}));

// Asking for help or the version gives a line, not the "aucune commande" error that an empty list
// gets.
TEST(CommandLine, HelpAndVersionNeedNoCommand) {
    auto help = parse_command_line({"--aide"});
    ASSERT_TRUE(help.line);
    EXPECT_TRUE(help.line->help);
    auto version = parse_command_line({"--version"});
    ASSERT_TRUE(version.line);
    EXPECT_TRUE(version.line->version);
    // Help for a command skips the argument count check.
    auto command_help = parse_command_line({"ajouter", "--aide"});
    ASSERT_TRUE(command_help.line);
    EXPECT_EQ(command_help.line->command->name, "ajouter");
}

}  // namespace
}  // namespace agenda
