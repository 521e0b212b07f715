#pragma once
// A real second process for the tests: started with its own arguments, folder, environment and
// output files, waited for with a bound, ended at once when a test wants a crash. Linux starts
// it with posix_spawn; Windows (and so Wine) with CreateProcessW, which is what lets the same
// sharing and lock tests run on both.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace testsupport {

struct ChildOptions {
    std::filesystem::path working_dir;  // empty: this process's
    // Set in, or (for a value of "") removed from, a copy of this process's environment.
    std::map<std::string, std::string> env;
    // Both given: the child writes its output and its errors to these files (made or emptied)
    // and reads from the null device. Both empty: it shares this process's three.
    std::filesystem::path out, err;
};

// How a child ended, with what it wrote to its files.
struct Finished {
    int code = -1;        // exit code; -1 when it did not end by itself
    int signal = 0;       // the signal that ended it (POSIX), 0 when none did
    bool killed = false;  // ended by the test (its time ran out, or kill() was asked)
    std::string out, err;
};

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
        start(argv, options);
    }
    // One still running is killed: no test leaves a process behind.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path, used as it is (no search of PATH). False when it could not
    // be started, or when this one has been started already.
    bool start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    bool started() const { return started_; }

    // False once it has ended (it is then reaped).
    bool running();
    // True once it has ended, waiting at most `limit`.
    bool wait_exit(std::chrono::milliseconds limit);
    // Ends it at once, as a crash or a power cut would: none of its own clean-up runs.
    void kill();
    // Waits at most `limit`, kills it past that, and reads back its output files.
    Finished finish(std::chrono::milliseconds limit);

    // Once it has ended: its exit code, when it ended by itself (after a kill there is none,
    // Windows being unable to tell a kill's code from a real one).
    std::optional<int> exit_code() const;
    // POSIX: the signal that ended it; 0 when none did, or on Windows.
    int signal() const;
    bool killed() const { return killed_; }
#ifndef _WIN32
    // Its process id (-1 before it is started).
    int pid() const { return pid_; }
#endif

private:
    // The platform's part: start, look without waiting whether it ended, end it.
    bool spawn(const std::vector<std::string>& argv, const ChildOptions& options);
    bool reap_if_ended();
    void terminate();
    void release();

    bool started_ = false, ended_ = false, killed_ = false;
    std::filesystem::path out_, err_;
#ifdef _WIN32
    void* process_ = nullptr;  // the HANDLE
    unsigned long exit_code_ = 0;
#else
    int pid_ = -1;
    int status_ = 0;
#endif
};

// This process's environment, name -> value.
std::map<std::string, std::string> this_environment();

// A program that the build puts beside this test program ("store_peer" finds store_peer.exe on
// Windows): found through the test program's own path, a Windows path under Wine.
std::filesystem::path beside_this_program(const std::string& name);

// A program of the build, by its path under the build folder ("src/ravelot").
inline std::filesystem::path built_program(const std::string& relative) {
#ifdef _WIN32
    return std::filesystem::path(RAPPELETTE_BINARY_DIR) / (relative + ".exe");
#else
    return std::filesystem::path(RAPPELETTE_BINARY_DIR) / relative;
#endif
}

}  // namespace testsupport
