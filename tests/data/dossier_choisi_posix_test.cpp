// The folder remembered in the setting file, read as the reminder reads it at start: only a line
// that is an absolute path in UTF-8 counts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "data/dossier_agenda.h"
#include "support/temp_dir.h"

namespace rappelette {
namespace {

class DossierChoisi : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) saved_ = v;
        had_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        std::filesystem::create_directories(config_ / "rappelette");
    }
    void TearDown() override {
        // A variable that was set but empty is restored as empty; one that was unset is removed
        // again.
        if (had_) {
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    void write(const std::string& bytes) {
        // Binary mode keeps the bytes as given, and opening truncates, so each case replaces the
        // one before.
        std::ofstream(config_ / "rappelette" / "dossier-agenda", std::ios::binary) << bytes;
    }
    testsupport::TempDir config_;
    std::string saved_;
    bool had_ = false;
};

// A byte order mark and one line ending are dropped, and the ending may be missing. A second line
// voids the whole setting, even when both are absolute paths.
TEST_F(DossierChoisi, UneLigneEstUnCheminAbsolu) {
    struct {
        const char* octets;
        const char* attendu;
    } const cas[] = {
        {"/home/moi/Mon agenda\n", "/home/moi/Mon agenda"},
        {"/home/moi/Mon agenda\r\n", "/home/moi/Mon agenda"},
        {"\xEF\xBB\xBF/home/moi/\xC3\xA9t\xC3\xA9", "/home/moi/\xC3\xA9t\xC3\xA9"},
        {"relatif/agenda\n", ""},
        {"/a\n/b\n", ""},
        {"/home/\xE9t\xE9\n", ""},  // not UTF-8
        {"", ""},
    };
    for (const auto& c : cas) {
        write(c.octets);
        EXPECT_EQ(DOSSIER_CHOISI().string(), c.attendu) << c.octets;
    }
}

TEST_F(DossierChoisi, RienQuandLeReglageManqueOuNEstPasUnFichier) {
    EXPECT_TRUE(DOSSIER_CHOISI().empty());
    std::filesystem::create_directories(config_ / "rappelette" / "dossier-agenda");
    EXPECT_TRUE(DOSSIER_CHOISI().empty());
    // mkfifo fails on a name that exists, so the folder has to go first.
    std::filesystem::remove(config_ / "rappelette" / "dossier-agenda");
    ASSERT_EQ(::mkfifo((config_ / "rappelette" / "dossier-agenda").c_str(), 0600), 0);
    // With no writer, a plain blocking open for reading would wait here forever.
    EXPECT_TRUE(DOSSIER_CHOISI().empty());  // a pipe does not hold the start up
}

}  // namespace
}  // namespace rappelette
