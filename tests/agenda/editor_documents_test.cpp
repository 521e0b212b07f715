// The user's guide and the manual page, read against the program: every option named, French
// typography in their prose, and the help naming where the guide is installed.

#include <algorithm>
#include <fstream>

#include "editor_fixture.h"
#include "support/process.h"

namespace agenda {
namespace {

std::filesystem::path source_file(const std::string& relative) {
    return std::filesystem::path(RAPPELETTE_FIXTURES) / ".." / ".." / relative;
}

// The places in prose where French typography wants a no-break space and has an ordinary one:
// before ; : ! ? and inside « ». Code (indented blocks, `spans`) is what the user types, and the
// reminder's own window text is quoted as the window writes it.
std::vector<std::string> spacing_faults(const std::string& markdown) {
    std::vector<std::string> faults;
    for (const std::string& line : lines_of(markdown)) {
        if (line.starts_with("    ")) continue;
        std::string prose;
        bool code = false;
        for (char ch : line) {
            if (ch == '`') {
                code = !code;
                prose += ' ';
            } else if (!code) {
                prose += ch;
            }
        }
        for (std::size_t at;
             (at = prose.find("Très important ! Ne pas oublier !!!")) != std::string::npos;) {
            prose.replace(at, 35, "R");
        }
        for (const char* bad : {" :", " ;", " !", " ?", "« ", " »"}) {
            if (prose.find(bad) != std::string::npos) faults.push_back(line);
        }
    }
    return faults;
}

TEST(Documents, TheGuideFollowsFrenchTypographyAndSaysWhatTheProgramDoes) {
    const std::string guide = testsupport::read_whole_file(source_file("docs/guide.md"));
    ASSERT_FALSE(guide.empty());
    for (const std::string& line : spacing_faults(guide)) ADD_FAILURE() << line;
    const std::string text = ordinary_spaces(guide);
    for (const char* said : {
             // prochains counts today among its days.
             "aujourd'hui compte pour le premier des sept",
             // The window's texts as it writes them: a day below 10 after a blank.
             "`Le  2 mai`",
             // Rappelette is "elle".
             "elle lit l'agenda",
             "Ajouté : n° 1, le 18/03/2025, « Dentiste à 15 h »",
             "`--double`",
             "rappelette-agenda annuler",
             "« Guide de Rappelette »",
         }) {
        EXPECT_TRUE(contains(text, said)) << said;
    }
    for (const char* gone : {"dès maintenant",
                             "Rappelette démarre (par exemple à l'ouverture de "
                             "votre session), il lit"}) {
        EXPECT_FALSE(contains(text, gone)) << gone;
    }
}

TEST(Documents, TheManualPageNamesEveryCommandAndOption) {
    const std::string page =
        testsupport::read_whole_file(source_file("packaging/linux/rappelette-agenda.1"));
    ASSERT_FALSE(page.empty());
    // Roff writes a dash of an option \-.
    std::string plain = page;
    for (std::size_t at; (at = plain.find("\\-")) != std::string::npos;) plain.replace(at, 2, "-");
    for (const auto& c : command_specs()) {
        std::string name(c.name);
        EXPECT_TRUE(contains(plain, name)) << name;
        for (const auto& o : c.options) {
            EXPECT_TRUE(contains(plain, "--" + std::string(o.name))) << name << " --" << o.name;
        }
    }
    EXPECT_TRUE(contains(page, "\\fBr!\\fP n'est jamais annoncé")) << "r! never announced";
    EXPECT_TRUE(contains(page, "/usr/share/doc/rappelette/guide.md.gz"));
    // Its prose in French typography: no-break spaces (\~) before ; : ! ? and inside « ».
    for (const std::string& line : lines_of(page)) {
        if (line.starts_with(".TH")) continue;
        std::string prose = line;
        for (std::size_t at;
             (at = prose.find("Très important ! Ne pas oublier !!!")) != std::string::npos;) {
            prose.replace(at, 35, "R");
        }
        for (const char* bad : {" :", " ;", " ?", "« ", " »"}) {
            EXPECT_FALSE(contains(prose, bad)) << line;
        }
    }
}

TEST(Documents, HelpNamesWhereTheGuideIsInstalled) {
    testsupport::TempDir prefix;
#ifdef _WIN32
    const auto program = prefix / "rappelette-agenda.exe";
    const auto guide = prefix.path() / L"Guide de Rappelette.txt";
#else
    const auto program = prefix / "bin" / "rappelette-agenda";
    const auto guide = prefix / "share" / "doc" / "rappelette" / "guide.md.gz";
#endif
    // Not installed (a build tree): the sources are named, and where an install puts it.
    EXPECT_TRUE(installed_guide(program).empty());
    std::string none = guide_text(program);
    EXPECT_TRUE(contains(none, "docs/guide.md")) << none;
    EXPECT_TRUE(contains(ordinary_spaces(none), "Guide de Rappelette")) << none;
    std::filesystem::create_directories(guide.parent_path());
    std::ofstream(guide, std::ios::binary) << "guide";
    EXPECT_EQ(installed_guide(program), guide);
    std::string here = guide_text(program);
    EXPECT_TRUE(contains(here, path_text(guide))) << here;
    EXPECT_FALSE(contains(here, "docs/guide.md")) << here;
}

TEST(Documents, EachCommandsHelpIsSentencesInFrenchTypography) {
    for (const auto& c : command_specs()) {
        std::ostringstream help;
        print_command_help(help, c);
        const auto lines = lines_of(ordinary_spaces(help.str()));
        ASSERT_GE(lines.size(), 3u) << c.name;
        EXPECT_TRUE(lines[0].starts_with("Utilisation : rappelette-agenda ")) << lines[0];
        // The summary, after the usage and a blank line, begins a sentence.
        auto blank = std::find(lines.begin(), lines.end(), std::string());
        ASSERT_TRUE(blank != lines.end() && blank + 1 != lines.end()) << c.name;
        const std::string& summary = *(blank + 1);
        EXPECT_TRUE(summary.starts_with("\xC3\x89") || (summary[0] >= 'A' && summary[0] <= 'Z'))
            << summary;
        EXPECT_TRUE(summary.ends_with(".")) << summary;
    }
    std::ostringstream general;
    print_help(general);
    EXPECT_TRUE(contains(general.str(), "Utilisation\xC2\xA0: rappelette-agenda")) << general.str();
    EXPECT_FALSE(contains(general.str(), "Usage")) << general.str();
    for (const std::string& line : lines_of(general.str())) {
        std::size_t columns = 0;
        for (char ch : line) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
}

}  // namespace
}  // namespace agenda
