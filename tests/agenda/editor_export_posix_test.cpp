// Export failures that only a POSIX system can be made to give on demand (the tests run as
// root, for whom permissions mean little, but /sys refuses new files to everyone, and a limit on
// the size of files stops a write half-way).

#include "editor_fixture.h"
#include "support/process.h"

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
