// The POSIX part of ChildProcess (tests/support is one library that every test program links).
#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>

#include "support/process.h"

extern char** environ;

namespace testsupport {

// The header keeps the id as an int, to do without system headers, and spawn passes its address
// where a pid_t* is expected.
static_assert(std::is_same_v<pid_t, int>);

std::map<std::string, std::string> this_environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        // Split at the first '=', as a value may hold more of them: "A=b=c" gives "A" and "b=c".
        const auto eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return vars;
}

bool ChildProcess::spawn(const std::vector<std::string>& argv, const ChildOptions& options) {
    // posix_spawn wants pointers to non-const char, which the caller's const strings cannot give;
    // the copies live until the call is over.
    std::vector<std::string> args = argv;
    std::vector<char*> arg_ptrs;
    for (auto& a : args) arg_ptrs.push_back(a.data());
    arg_ptrs.push_back(nullptr);

    std::vector<std::string> env_strings;
    std::vector<char*> env_ptrs;
    char** envp = environ;
    if (!options.env.empty()) {
        auto vars = this_environment();
        for (const auto& [name, value] : options.env) {
            if (value.empty()) {
                vars.erase(name);
            } else {
                vars[name] = value;
            }
        }
        for (const auto& [name, value] : vars) env_strings.push_back(name + "=" + value);
        // Pointers are taken in a second loop, once env_strings has stopped growing: a
        // reallocation moves the strings and would leave earlier pointers dangling.
        for (auto& s : env_strings) env_ptrs.push_back(s.data());
        env_ptrs.push_back(nullptr);
        envp = env_ptrs.data();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out_.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    // The actions run in the order they were added, so relative output paths are opened from this
    // process's folder, where finish() reads them back, and not from the child's.
    if (!options.working_dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    }
    // posix_spawn returns the error number itself, so zero alone means success.
    const bool ok = posix_spawn(&pid_, arg_ptrs[0], &actions, nullptr, arg_ptrs.data(), envp) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

bool ChildProcess::reap_if_ended() {
    // With WNOHANG the call gives 0 while the child still runs, which falls through to false.
    const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) return true;
    // Reaped by someone else: it has ended all the same, with nothing known of how (a status
    // that reads as neither an exit nor a signal).
    if (r < 0 && errno == ECHILD) {
        status_ = -1;
        return true;
    }
    return false;
}

// kill() calls this only after running() has found the child not yet reaped, so its id cannot have
// passed to another process.
void ChildProcess::terminate() { ::kill(pid_, SIGKILL); }

// Nothing to give back: waitpid has already freed the system's record of a reaped child.
void ChildProcess::release() {}

std::optional<int> ChildProcess::exit_code() const {
    // A child ended by a signal has no exit code here, so killed_ need not be looked at.
    if (!ended_ || !WIFEXITED(status_)) return std::nullopt;
    return WEXITSTATUS(status_);
}

int ChildProcess::signal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

}  // namespace testsupport

#endif
