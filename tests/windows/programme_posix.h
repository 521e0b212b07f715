#pragma once
// Running the program itself, as a real process, for the tests that need one.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/journal_json.h"

namespace rappelette {

inline const char* const kProgram = RAPPELETTE_BINARY_DIR "/src/ravelot";

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::size_t count(const std::vector<testsupport::Entry>& v, const std::string& type) {
    std::size_t n = 0;
    for (const auto& e : v) n += e.type() == type ? 1u : 0u;
    return n;
}

// Runs the program in `dir` with `env` added; true when it ended with exit code 0 within a bound.
inline bool run_program(const std::filesystem::path& dir, const std::vector<std::string>& env) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 1);
        ::execl(kProgram, kProgram, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

}  // namespace rappelette
