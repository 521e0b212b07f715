// The desktop screen is a module that the real ravelot opens only when it shows windows on the
// desktop: the program links no Qt, finds the module beside itself or in its installed folder,
// and without a usable module goes on to the next screen with the reason in the user's log, as a
// build without Qt does; with no terminal either, the run ends without the journal. Each case runs
// a copy of the program in a folder of its own, on Qt's offscreen platform (no display needed):
// with nothing due, the Qt screen shows nothing and the process ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::built_program;

const char* const kModule = "rappelette-qt.so";

std::string run_output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
    return out;
}

TEST(QtModule, TheProgramLinksNoQt) {
    const std::string ldd = run_output("ldd '" + built_program("src/ravelot").string() + "'");
    ASSERT_NE(ldd.find("libc.so"), std::string::npos) << ldd;
    EXPECT_EQ(ldd.find("libQt6"), std::string::npos) << ldd;
    EXPECT_EQ(ldd.find("libxcb"), std::string::npos) << ldd;
    const std::string module =
        run_output("ldd '" + built_program("src/" + std::string(kModule)).string() + "'");
    EXPECT_NE(module.find("libQt6Widgets"), std::string::npos) << module;
}

struct Case {
    const char* name;
    const char* module_at;    // where the module is put, from the installed prefix ("" none)
    const char* module_from;  // the file put there: "real", "other build", "not a library"
    const char* requested;    // RAPPELETTE_FENETRES
    // A piece of the note in the user's log, the run ending for want of a screen; "" for no
    // note but that ending; null: Qt was taken.
    const char* note;
};

const Case kCases[] = {
    {"BesideTheProgram", "bin", "real", "qt", nullptr},
    {"InstalledFolder", RAPPELETTE_QT_MODULE_DIR, "real", "qt", nullptr},
    {"ChosenWithoutBeingAsked", RAPPELETTE_QT_MODULE_DIR, "real", "", nullptr},
    {"Missing", "", "", "qt",
     "son module Qt rappelette-qt.so n'est ni à côté du programme ni dans "},
    {"MissingWithoutBeingAsked", "", "", "", ""},
    {"NotALibrary", "bin", "not a library", "qt", "son module Qt ne peut pas être chargé ("},
    {"FromAnotherBuild", RAPPELETTE_QT_MODULE_DIR, "other build", "qt",
     "vient d'une autre construction"},
    {"InTheAgendaFolderIsNeverLoaded", "agenda", "real", "qt", "n'est ni à côté du programme"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class QtModuleCase : public ::testing::TestWithParam<Case> {};

TEST_P(QtModuleCase, ScreenTakenOrTheReasonLogged) {
    const Case& c = GetParam();
    testsupport::TempDir root;
    const fs::path prefix = root / "préfixe";
    fs::create_directories(prefix / "bin");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const fs::path agenda = prefix / "agenda";
    fs::create_directories(agenda);
    fs::copy_file(built_program("src/ravelot"), prefix / "bin" / "ravelot");
    if (*c.module_at != '\0') {
        const fs::path dir = prefix / c.module_at;
        fs::create_directories(dir);
        const std::string from = c.module_from;
        if (from == "real") {
            fs::copy_file(built_program(std::string("src/") + kModule), dir / kModule);
        } else if (from == "other build") {
            fs::copy_file(built_program("tests/desktop/other_build_qt_module.so"), dir / kModule);
        } else {
            std::FILE* f = std::fopen((dir / kModule).c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("not an ELF file\n", f);
            std::fclose(f);
        }
    }

    testsupport::ChildOptions o;
    o.working_dir = agenda;
    for (const auto& [name, value] : testsupport::this_environment()) {
        if (name.rfind("RAPPELETTE_", 0) == 0) o.env[name] = "";
    }
    o.env["RAPPELETTE_FENETRES"] = c.requested;
    o.env["DISPLAY"] = "";
    o.env["WAYLAND_DISPLAY"] = "";
    o.env["QT_QPA_PLATFORM"] = "offscreen";
    o.env["XDG_RUNTIME_DIR"] = (root / "run").string();
    o.env["HOME"] = root.path().string();
    o.env["XDG_STATE_HOME"] = (root / "state").string();
    o.env["RAPPELETTE_ATTENTE_ECRAN"] = "0";
    o.out = root / "out";
    o.err = root / "err";
    testsupport::ChildProcess p({(prefix / "bin" / "ravelot").string()}, o);
    const auto f = p.finish(60s);

    if (c.note == nullptr) {
        ASSERT_EQ(f.code, 0) << f.out << f.err;
        EXPECT_EQ(f.out, "") << "the journal was used instead of the Qt screen";
        return;
    }
    // No screen: never the journal, the day left for the next start, the reason in the log.
    EXPECT_EQ(f.code, 1) << f.out << f.err;
    EXPECT_EQ(f.out, "") << "the journal was used though not asked for";
    const std::string log =
        testsupport::read_whole_file(root / "state" / "rappelette" / "ravelot.log");
    EXPECT_NE(log.find("aucun écran ne répond"), std::string::npos) << log;
    const auto at = log.find("l'écran « qt » ne peut pas servir ici : ");
    if (*c.note == '\0') {
        EXPECT_EQ(at, std::string::npos) << "a screen not asked for falls back quietly\n" << log;
        return;
    }
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(c.note), std::string::npos) << line;
    EXPECT_NE(line.find("; un autre écran est cherché"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Places, QtModuleCase, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
