/*
 * Checks how the long date pattern is read on POSIX from a one-line file in the user's
 * configuration folder, with the French pattern as the answer whenever that file gives nothing
 * usable. The fixture gives each test its own folders and environment; the tests then write the
 * file or change the variables and ask again. Several ask more than once in one process, so a
 * result remembered from an earlier call would fail them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "runtime/system/clock.h"
#include "support/temp_dir.h"

namespace {

using rt::system::kFrenchLongDatePattern;
using rt::system::long_date_pattern;

// Points XDG_CONFIG_HOME and HOME at a temporary folder and puts them back afterwards.
class LongDateFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both values are saved before the first setenv, which would overwrite them.
        save("XDG_CONFIG_HOME", xdg_);
        save("HOME", home_);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        // Only the folders are made, so a test that writes nothing sees the case of a missing
        // file.
        std::filesystem::create_directories(dir_ / "config" / "rappelette");
        std::filesystem::create_directories(dir_ / "home" / ".config" / "rappelette");
    }
    void TearDown() override {
        restore("XDG_CONFIG_HOME", xdg_);
        restore("HOME", home_);
    }
    std::filesystem::path file() const { return dir_ / "config" / "rappelette" / "date-longue"; }
    void write(const std::filesystem::path& p, const std::string& bytes) const {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the caller goes on.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    testsupport::TempDir dir_;

  private:
    static void save(const char* name, std::optional<std::string>& slot) {
        // An unset variable leaves the slot empty, which differs from one set to an empty string;
        // restore unsets the first and sets the second. The text is copied because a later setenv
        // may invalidate the pointer.
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            setenv(name, slot->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> xdg_, home_;
};

TEST_F(LongDateFile, OneLineOfTextIsThePattern) {
    struct Case {
        std::string bytes;
        std::string pattern;  // Windows-1252
    };
    const std::string french(kFrenchLongDatePattern);
    // One line end, LF or CR LF, is dropped, and so is a leading UTF-8 mark. A second line makes
    // the whole file unusable, even an empty one. In the accented case the bytes C3 A9 come back
    // as the single byte E9. The case with a zero byte gives its length, 11, so that the text
    // after the zero is kept.
    const Case cases[] = {
        {"dddd, MMMM d, yyyy\n", "dddd, MMMM d, yyyy"},
        {"d MMM yy", "d MMM yy"},
        {"dddd d MMMM yyyy\r\n", "dddd d MMMM yyyy"},
        {"\xEF\xBB\xBF"
         "d MMMM yyyy\n",
         "d MMMM yyyy"},
        {"dddd d 'de' MMMM 'd\xC3\xA9j\xC3\xA0' yyyy\n", "dddd d 'de' MMMM 'd\xE9j\xE0' yyyy"},
        // Nothing usable: the French pattern.
        {"", french},
        {"\n", french},
        {"   \n", french},
        {"d MMMM\nyyyy\n", french},
        {"d MMMM yyyy\n\n", french},
        {"d\tMMMM", french},
        {std::string("d MMMM\0yyyy", 11), french},
        {"d MMMM \xC3(yyyy", french},                    // not UTF-8
        {"yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd", french},  // no Windows-1252 form
        {std::string(300, 'd'), french},                 // too long to be a setting
    };
    for (const auto& c : cases) {
        // Opening for output truncates, so nothing of the previous case is left.
        write(file(), c.bytes);
        EXPECT_EQ(long_date_pattern(), c.pattern) << "file: " << c.bytes;
    }
}

TEST_F(LongDateFile, NoFileMeansTheFrenchPattern) {
    EXPECT_EQ(long_date_pattern(), kFrenchLongDatePattern);
    // With neither variable set there is no folder to look in, and the answer must be the same.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(long_date_pattern(), kFrenchLongDatePattern);
}

TEST_F(LongDateFile, TheHomeConfigFolderServesWhenXdgConfigHomeIsUnsetOrRelative) {
    write(dir_ / "home" / ".config" / "rappelette" / "date-longue", "d MMMM yyyy\n");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(long_date_pattern(), "d MMMM yyyy");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(long_date_pattern(), "d MMMM yyyy");
    // Set and absolute, it wins, even when it holds no file.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    EXPECT_EQ(long_date_pattern(), kFrenchLongDatePattern);
}

TEST_F(LongDateFile, SomethingOtherThanARegularFileIsIgnoredWithoutWaiting) {
    // A pipe nobody writes to would block a plain read for ever.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_EQ(long_date_pattern(), kFrenchLongDatePattern);
    // The name has to be free before the next kind of entry can take it.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    EXPECT_EQ(long_date_pattern(), kFrenchLongDatePattern);
    std::filesystem::remove(file());
    // Unlike the pipe, this one answers a read at once but never ends, so reading to the end would
    // not return.
    std::filesystem::create_symlink("/dev/zero", file());
    EXPECT_EQ(long_date_pattern(), kFrenchLongDatePattern);
}

}  // namespace
