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

namespace rt::sound {

namespace {

void ring_bell(bool terminal) {
    if (terminal) (void)!::write(STDERR_FILENO, "\a", 1);
}

// Async-signal-safe: the watcher writes its notes after fork.
void write_note(int fd, const std::string& line) {
    if (fd >= 0) (void)!::write(fd, line.data(), line.size());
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

// Runs in the watcher: plays one file and tells whether the player took it.
bool play_to_end(const char* player, const char* file) {
    const pid_t playing = ::fork();
    if (playing == 0) exec_player(player, file);
    if (playing < 0) return false;
    int status = 0;
    while (::waitpid(playing, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PlayerSound final : public Sound {
public:
    PlayerSound(std::vector<std::filesystem::path> players, bool log_notes)
        : players_(std::move(players)), log_fd_(log_notes ? STDERR_FILENO : -1) {}

    void play_async(std::string_view file_name) override {
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        const std::string* player = find_player();
        // Every text the watcher may write is made here: after fork it may only write.
        std::vector<std::string> files;
        std::vector<std::string> failed;
        for (const auto& f : files_to_try(file_name)) {
            std::string file = shown_path(f);
            if (std::string why = why_not_playable(f, false); !why.empty()) {
                note("« " + file + " » " + why);
                continue;
            }
            if (player == nullptr || file.find('\0') != std::string::npos) continue;
            failed.push_back(note_line("« " + file + " » n'a pas pu être joué par " + *player));
            // A name starting with '-' would read as an option of the player.
            if (file[0] == '-') file.insert(0, "./");
            files.push_back(std::move(file));
        }
        const std::string none =
            note_line(player == nullptr ? "aucun lecteur de son (paplay, aplay) n'est installé"
                                        : "aucun son n'a pu être joué");
        if (files.empty()) {
            ring_bell(terminal);
            write_note(log_fd_, none);
            return;
        }
        // The first child ends at once and is reaped here; the second watches the player so
        // that a file the player refuses gives the next one, then the bell, and is nobody's
        // zombie.
        const pid_t first = ::fork();
        if (first < 0) {
            ring_bell(terminal);
            return;
        }
        if (first == 0) {
            // The watcher lives as long as the sound plays: it must not keep our open files
            // (and the sharing locks on them) alive meanwhile.
            ::closefrom(3);  // standard error, the log, stays
            if (::fork() != 0) ::_exit(0);
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (play_to_end(player->c_str(), files[i].c_str())) ::_exit(0);
                write_note(log_fd_, failed[i]);
            }
            ring_bell(terminal);
            write_note(log_fd_, none);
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

    void note(const std::string& what) const { write_note(log_fd_, note_line(what)); }

    std::vector<std::filesystem::path> players_;
    int log_fd_;
    std::string player_;
    bool chosen_ = false;
    bool found_ = false;
};

}  // namespace

std::unique_ptr<Sound> make_player_sound(std::vector<std::filesystem::path> players,
                                         bool log_notes) {
    return std::make_unique<PlayerSound>(std::move(players), log_notes);
}

std::unique_ptr<Sound> make_system_sound(bool log_notes) {
    if (auto s = make_canberra_sound(log_notes)) return s;
    // Without libcanberra or its sound server: PulseAudio's (or PipeWire's) player shares the
    // sound device; ALSA's is the fallback.
    return make_player_sound({"/usr/bin/paplay", "/usr/bin/aplay"}, log_notes);
}

}  // namespace rt::sound
