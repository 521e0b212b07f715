#pragma once
// Running the real programs (the editor, the reminder, the peer) as child processes, POSIX only:
// output captured to files, environment chosen by the test, every wait bounded.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace agendatest {

inline std::filesystem::path binary(const std::string& relative) {
    return std::filesystem::path(RAPPELETTE_BINARY_DIR) / relative;
}
inline std::filesystem::path editor_binary() { return binary("tools/agenda/rappelette-agenda"); }
inline std::filesystem::path reminder_binary() { return binary("src/ravelot"); }
inline std::filesystem::path peer_binary() { return binary("tests/agenda/agenda_peer"); }

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Finished {
    int code = -1;        // exit code; -1 when it did not end by itself
    bool killed = false;  // ended by the test (time limit or on purpose)
    std::string out, err;
};

// One child process. Variables in `env` replace or add to this process's environment; a value
// of "" removes the variable.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
          const std::filesystem::path& cwd, const std::filesystem::path& scratch) {
        static int counter = 0;
        std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        out_ = scratch / ("out-" + tag);
        err_ = scratch / ("err-" + tag);
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            auto eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (const auto& [k, v] : env) {
            if (v.empty()) {
                vars.erase(k);
            } else {
                vars[k] = v;
            }
        }
        std::vector<std::string> env_strings;
        for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
        std::vector<char*> envp, argv;
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> a = args;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
        started_ = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child() {
        if (started_ && !reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return started_; }

    // Waits for the end, at most `limit`; past it the child is killed.
    Finished wait(std::chrono::milliseconds limit) {
        Finished f;
        if (!started_) return f;
        auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (!reaped_) {
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= end) {
                kill_now();
                status = status_;
                f.killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!f.killed) {
            if (WIFEXITED(status)) f.code = WEXITSTATUS(status);
            f.killed = killed_;
        }
        f.out = slurp(out_);
        f.err = slurp(err_);
        return f;
    }

    // Ends the child at once, as a crash or a power cut would.
    void kill_now() {
        if (!started_ || reaped_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        reaped_ = true;
        killed_ = true;
    }

private:
    pid_t pid_ = -1;
    bool started_ = false, reaped_ = false, killed_ = false;
    int status_ = 0;
    std::filesystem::path out_, err_;
};

inline Finished run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::filesystem::path& cwd,
                    const std::filesystem::path& scratch,
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    Child c(args, env, cwd, scratch);
    return c.wait(limit);
}

}  // namespace agendatest
