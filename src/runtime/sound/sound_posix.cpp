#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "runtime/sound/canberra_sound.h"
#include "runtime/sound/external_player.h"
#include "runtime/system/child_posix.h"
#include "runtime/text/cp1252.h"

namespace rt::sound {

namespace {

void ring_bell(bool terminal) {
    if (terminal) (void)!::write(STDERR_FILENO, "\a", 1);
}

// Runs after fork: only async-signal-safe calls.
[[noreturn]] void exec_player(const char* player, const char* file) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);  // a player's complaints are not ours to show
    }
    ::closefrom(3);
    rt::system::reset_signals_for_exec();
    char* const argv[] = {const_cast<char*>(player), const_cast<char*>(file), nullptr};
    ::execv(player, argv);
    ::_exit(127);
}

class PlayerSound final : public Sound {
public:
    explicit PlayerSound(std::vector<std::filesystem::path> players)
        : players_(std::move(players)) {}

    void play_async(std::string_view file_name) override {
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        std::string file = text::to_utf8(file_name);
        // A name starting with '-' would read as an option of the player.
        if (!file.empty() && file[0] == '-') file.insert(0, "./");
        const std::string* player = find_player();
        struct stat st {};
        if (player == nullptr || file.empty() || file.find('\0') != std::string::npos ||
            ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ring_bell(terminal);
            return;
        }
        // The first child ends at once and is reaped here; the second watches the player so
        // that a file the player refuses still gives the bell, and is nobody's zombie.
        const pid_t first = ::fork();
        if (first < 0) {
            ring_bell(terminal);
            return;
        }
        if (first == 0) {
            // The watcher lives as long as the sound plays: it must not keep our open files
            // (and the sharing locks on them) alive meanwhile.
            ::closefrom(3);
            if (::fork() != 0) ::_exit(0);
            const pid_t playing = ::fork();
            if (playing == 0) exec_player(player->c_str(), file.c_str());
            int status = 0;
            if (playing < 0) {
                status = 1;
            } else {
                while (::waitpid(playing, &status, 0) < 0 && errno == EINTR) {
                }
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ring_bell(terminal);
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    const std::string* find_player() {
        if (!chosen_) {
            chosen_ = true;
            for (const auto& p : players_) {
                if (::access(p.c_str(), X_OK) == 0) {
                    player_ = p.string();
                    found_ = true;
                    break;
                }
            }
        }
        return found_ ? &player_ : nullptr;
    }

    std::vector<std::filesystem::path> players_;
    std::string player_;
    bool chosen_ = false;
    bool found_ = false;
};

}  // namespace

std::unique_ptr<Sound> make_player_sound(std::vector<std::filesystem::path> players) {
    return std::make_unique<PlayerSound>(std::move(players));
}

std::unique_ptr<Sound> make_system_sound() {
    if (auto s = make_canberra_sound()) return s;
    // Without libcanberra or its sound server: PulseAudio's (or PipeWire's) player shares the
    // sound device; ALSA's is the fallback.
    return make_player_sound({"/usr/bin/paplay", "/usr/bin/aplay"});
}

}  // namespace rt::sound
