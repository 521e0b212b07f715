// Export failures that only a POSIX system can be made to give on demand (the tests run as
// root, for whom permissions mean little, but /sys refuses new files to everyone, and a limit on
// the size of files stops a write half-way).

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "editor_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace agenda {
namespace {

class ExportErrors : public EditorTest {};

TEST_F(ExportErrors, TheSystemsReasonIsGivenInFrench) {
    if (!std::filesystem::is_directory("/sys/kernel")) GTEST_SKIP() << "no /sys here";
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "x"}).code, kSuccess);
    auto e = editor({"exporter", "/sys/sortie.csv"});
    EXPECT_EQ(e.code, kRefused);
    EXPECT_TRUE(contains(e.err, "« /sys/sortie.csv » ne peut pas être écrit : accès refusé"))
        << e.err;
    EXPECT_FALSE(contains(e.err, "Permission")) << e.err;
    EXPECT_FALSE(contains(e.err, ".tmp-")) << e.err;
}

// An export goes onto a regular file or a new name only: a link is followed to its regular
// file, which is replaced while the link stays; nothing else is ever replaced by a file.
TEST_F(ExportErrors, AnExportReplacesOnlyARegularFileFollowingALinkToOne) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "x"}).code, kSuccess);
    namespace fs = std::filesystem;
    write_file("cible.csv", "ancien");
    fs::create_symlink("cible.csv", file("lien.csv"));
    auto e = editor({"exporter", file("lien.csv").string()});
    EXPECT_EQ(e.code, kSuccess) << e.err;
    EXPECT_TRUE(fs::is_symlink(file("lien.csv")));
    EXPECT_TRUE(contains(*read_file_capped(file("cible.csv"), 1 << 20), ";u;x")) << e.err;

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "n'est pas un fichier ordinaire"},
        {"a link to nothing", [](const fs::path& p) { fs::create_symlink("personne.csv", p); },
         "est un lien vers un fichier absent"},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         "n'est pas un fichier ordinaire"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "est un dossier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = file("sortie.csv");
        fs::remove_all(target);
        c.make(target);
        const auto kind = fs::symlink_status(target).type();
        auto r = editor({"exporter", target.string()});
        EXPECT_EQ(r.code, kRefused) << r.err;
        EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        EXPECT_FALSE(contains(r.err, "exporté")) << r.err;
        EXPECT_EQ(fs::symlink_status(target).type(), kind);
        fs::remove_all(target);
    }
    EXPECT_TRUE(fs::exists("/dev/null") && !fs::is_regular_file("/dev/null"));
}

// Standard output that cannot take what is written (a full disk) is an error, never a success.
TEST_F(ExportErrors, AListingOrAnExportThatStandardOutputCannotTakeFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "x"}).code, kSuccess);
    for (std::vector<std::string> args :
         {std::vector<std::string>{"lister"},
          std::vector<std::string>{"exporter", "--format", "csv"}}) {
        SCOPED_TRACE(args[0]);
        testsupport::TempDir scratch;
        testsupport::ChildOptions o;
        o.working_dir = dir_.path();
        o.out = scratch / "out";
        o.err = scratch / "err";
        // The shell sends the editor's standard output to the full device, and nothing else.
        std::string line =
            "exec '" + testsupport::built_program("src/rappelette-agenda").string() + "'";
        for (const auto& a : args) line += " " + a;
        line += " > /dev/full";
        args = {"/bin/sh", "-c", line};
        testsupport::ChildProcess child(args, o);
        ASSERT_TRUE(child.started());
        const testsupport::Finished f = child.finish(std::chrono::seconds(60));
        EXPECT_EQ(f.code, kRefused) << f.err;
        EXPECT_TRUE(contains(f.err,
                             "la sortie n'a pas pu être écrite en entier (le disque est "
                             "plein)"))
            << f.err;
    }
}

// A link to nothing where the agenda should be (links are a POSIX matter here).
TEST_F(ExportErrors, ALinkToNothingInPlaceOfTheAgendaIsToldAndLeftAlone) {
    testsupport::TempDir d;
    std::filesystem::create_symlink("ailleurs.rpl", d / "EPHEMERI.rpl");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"lister"},
          std::vector<std::string>{"ajouter", "01/01/2025", "u", "x"}}) {
        SCOPED_TRACE(args[0]);
        auto r = run_editor(d.path(), args);
        EXPECT_EQ(r.code, kRefused) << r.err;
        EXPECT_TRUE(contains(r.err, "est un lien vers « ailleurs.rpl », qui n'existe pas"))
            << r.err;
        EXPECT_TRUE(std::filesystem::is_symlink(d / "EPHEMERI.rpl"));
        EXPECT_FALSE(std::filesystem::exists(d / "ailleurs.rpl"));
    }
}

// The export is written as the agenda is read: a write that fails half-way (here the file grows
// past the size the system allows this process) leaves the old export whole and nothing beside.
TEST_F(ExportErrors, AWriteThatFailsHalfWayLeavesTheOldFile) {
    const auto program = testsupport::built_program("src/rappelette-agenda");
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "not built: " << program;
    {
        std::ofstream csv(file("grand.csv"), std::ios::binary);
        for (int i = 0; i < 20'000; ++i) csv << "01/01/2025;u;Évènement numéro " << i << "\n";
    }
    ASSERT_EQ(editor({"importer", path_text(file("grand.csv"))}).code, kSuccess);
    const std::string old(10'000, 'v');
    write_file("sortie.csv", old);
    for (const char* target : {"sortie.csv", "sortie.ics"}) {
        testsupport::ChildOptions o;
        o.working_dir = dir_.path();
        o.out = dir_ / "out.txt";
        o.err = dir_ / "err.txt";
        // 256 blocks: at most 128 KiB, well short of the 600 KiB the export needs.
        auto f = testsupport::ChildProcess(
                     {"/bin/sh", "-c",
                      "trap '' XFSZ; ulimit -f 256 && exec \"$0\" --dossier . exporter \"$1\"",
                      program.string(), target},
                     o)
                     .finish(std::chrono::seconds(60));
        EXPECT_EQ(f.code, kRefused) << f.err;
        EXPECT_TRUE(contains(ordinary_spaces(f.err),
                             "l'export n'a pas pu être écrit : « " + std::string(target) +
                                 " » ne peut pas être écrit : le fichier est trop gros"))
            << f.err;
        if (std::string(target) == "sortie.csv") {
            EXPECT_EQ(testsupport::read_whole_file(file("sortie.csv")), old);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file(target)));
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            EXPECT_FALSE(contains(path_text(entry.path().filename()), ".tmp-")) << entry.path();
        }
    }
}

}  // namespace
}  // namespace agenda
