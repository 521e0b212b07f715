// Export failures that only a POSIX system can be made to give on demand (the tests run as
// root, for whom permissions mean little, but /sys refuses new files to everyone).

#include "editor_fixture.h"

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

}  // namespace
}  // namespace agenda
