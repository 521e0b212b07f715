/*
 * Checks which names lead to a wave file that can be played, and that playing takes a present or
 * an absent file without failing. Names are looked up in the process's current folder, so each
 * test first moves into a temporary folder filled with its own files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "runtime/sound/canberra_sound.h"
#include "support/temp_dir.h"

namespace {

using rt::sound::wave_file_in_current_folder;

class InFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    // The current folder belongs to the whole process: it is put back before dir_ is destroyed.
    void TearDown() override { std::filesystem::current_path(old_); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
    }
    testsupport::TempDir dir_;
    std::filesystem::path old_;
};

// The length is given because the zeros would otherwise end the string after five bytes.
const std::string kWaveHead = std::string("RIFF\x24\0\0\0WAVEfmt ", 16);

TEST_F(InFolder, OnlyARegularWaveFileIsPlayed) {
    write("ravelot.wav", kWaveHead);
    write("texte.wav", "bonjour, je ne suis pas un son");
    write("court.wav", "RIFF");
    std::filesystem::create_directory(dir_.path() / "dossier.wav");
    // A plain open of a pipe without a writer would block, and the test with it.
    ASSERT_EQ(::mkfifo((dir_.path() / "tube.wav").c_str(), 0600), 0);
    write("\xC3\xA9t\xC3\xA9.wav", kWaveHead);  // été.wav on disk, in UTF-8

    auto found = wave_file_in_current_folder("ravelot.wav");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_absolute());
    EXPECT_EQ(*found, std::filesystem::absolute(dir_.path() / "ravelot.wav"));
    EXPECT_TRUE(wave_file_in_current_folder("\xE9t\xE9.wav"));  // the name in Windows-1252
    for (const char* no : {"absent.wav", "texte.wav", "court.wav", "dossier.wav", "tube.wav", ""}) {
        EXPECT_FALSE(wave_file_in_current_folder(no)) << no;
    }
}

TEST_F(InFolder, PlayingNeverFailsWhetherOrNotASoundServerAnswers) {
    write("ravelot.wav", kWaveHead);
    // The factory may give null; the test then passes with nothing played.
    if (auto s = rt::sound::make_canberra_sound()) {
        s->play_async("ravelot.wav");
        s->play_async("absent.wav");
    }
    SUCCEED();
}

}  // namespace
