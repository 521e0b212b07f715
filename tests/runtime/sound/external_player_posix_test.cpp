#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "runtime/sound/external_player.h"
#include "runtime/text/cp1252.h"
#include "support/temp_dir.h"

namespace {

// A stand-in for the system's player: records its arguments beside itself.
class FakePlayer : public ::testing::Test {
protected:
    void SetUp() override {
        player_ = dir_ / "player";
        std::ofstream(player_) << "#!/bin/sh\n"
                                  "d=$(dirname \"$0\")\n"
                                  "{ echo \"$#\"; printf '%s\\n' \"$1\"; } > \"$d/played.tmp\"\n"
                                  "mv \"$d/played.tmp\" \"$d/played.txt\"\n";
        ::chmod(player_.c_str(), 0700);
    }
    std::optional<std::string> wait_for_played() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(dir_ / "played.txt")) {
                return testsupport::read_whole_file(dir_ / "played.txt");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    static void expect_nothing_to_reap() {
        int status = 0;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    testsupport::TempDir dir_;
    std::filesystem::path player_;
};

TEST_F(FakePlayer, TheFileIsTheOneArgumentWhateverItsName) {
    // Shell syntax and an accent in the name: passed as it stands, never interpreted.
    const std::string name_1252 = "son d'\xE9t\xE9; touch pwned $(touch pwned2).wav";
    const auto wave = dir_ / rt::text::to_utf8(name_1252);
    std::ofstream(wave) << "RIFF";

    auto sound = rt::sound::make_player_sound({dir_ / "absent-player", player_});
    sound->play_async(*rt::text::from_utf8(wave.string()));
    expect_nothing_to_reap();

    const auto played = wait_for_played();
    ASSERT_TRUE(played) << "the player never ran";
    EXPECT_EQ(*played, "1\n" + wave.string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned2"));
}

TEST_F(FakePlayer, AMissingFileOrNoPlayerStartsNothing) {
    auto sound = rt::sound::make_player_sound({player_});
    sound->play_async((dir_ / "missing.wav").string());
    sound->play_async(dir_.path().string());  // a folder is no sound
    expect_nothing_to_reap();

    std::ofstream(dir_ / "real.wav") << "RIFF";
    auto without = rt::sound::make_player_sound({dir_ / "absent-player"});
    without->play_async((dir_ / "real.wav").string());
    expect_nothing_to_reap();

    // The same player still works afterwards: the calls above only gave the bell.
    sound->play_async((dir_ / "real.wav").string());
    const auto played = wait_for_played();
    ASSERT_TRUE(played);
    EXPECT_EQ(*played, "1\n" + (dir_ / "real.wav").string() + "\n");
}

TEST_F(FakePlayer, ANameStartingWithADashIsNoOption) {
    std::ofstream(dir_ / "-h.wav") << "RIFF";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    auto sound = rt::sound::make_player_sound({player_});
    sound->play_async("-h.wav");
    std::filesystem::current_path(previous);
    const auto played = wait_for_played();
    ASSERT_TRUE(played);
    EXPECT_EQ(*played, "1\n./-h.wav\n");
}

TEST_F(FakePlayer, WhileItPlaysNoOpenFileOfOursStaysOpen) {
    // This player plays until told to stop, so that the watcher is alive while we look.
    const auto slow = dir_ / "slow-player";
    std::ofstream(slow)
        << "#!/bin/sh\n"
           "d=$(dirname \"$0\")\n"
           "touch \"$d/started\"\n"
           "i=0\n"
           "while [ ! -e \"$d/go\" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n";
    ::chmod(slow.c_str(), 0700);
    std::ofstream(dir_ / "real.wav") << "RIFF";

    // A lock that belongs to the open file, as the store's sharing locks do.
    const auto data = dir_ / "data";
    const int fd = ::open(data.c_str(), O_CREAT | O_RDWR, 0600);  // no close-on-exec
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

    auto sound = rt::sound::make_player_sound({slow});
    sound->play_async((dir_ / "real.wav").string());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(dir_ / "started") && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(dir_ / "started"));
    ::close(fd);

    // Were a copy of the descriptor still open in the watcher or the player, the lock would be.
    const int again = ::open(data.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(again, 0);
    struct flock other {};
    other.l_type = F_WRLCK;
    other.l_whence = SEEK_SET;
    other.l_len = 1;
    EXPECT_EQ(::fcntl(again, F_OFD_SETLK, &other), 0) << "the lock outlived our descriptor";
    ::close(again);
    std::ofstream(dir_ / "go") << "";
}

}  // namespace
