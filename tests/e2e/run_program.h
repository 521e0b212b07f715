/*
 * Starts a child with posix_spawn, sends its two output streams to files in the working folder,
 * polls until it ends or the limit passes, then reads both files into an Outcome and removes them.
 * The path that program builds is what a test hands to run, and bytes_of serves to compare a file
 * the child left behind. The stream files have fixed names, so two runs at the same time must not
 * share a folder.
 */
#pragma once
// Runs one of our real programs in a folder, with a few environment variables of its own and no
// standard input, and gives back its exit code and what it wrote. POSIX only.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

// A failed spawn also leaves -1, with both strings empty. After a kill at the limit, the strings
// still hold what was written until then.
struct Outcome {
    int exit_code = -1;  // -1: did not end by itself in time (then killed)
    std::string out, err;
};

inline std::filesystem::path program(const std::string& relative) {
    return std::filesystem::path(RAPPELETTE_BINARY_DIR) / relative;
}

inline Outcome run(const std::filesystem::path& exe, const std::filesystem::path& dir,
                   const std::vector<std::string>& args, const std::vector<std::string>& env,
                   std::chrono::seconds limit = std::chrono::seconds(120)) {
    Outcome o;
    auto out_file = dir / ".stdout", err_file = dir / ".stderr";
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("RAPPELETTE_", 0) != 0) envs.push_back(v);  // only what the test gives
    }
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<std::string> argv_s = {exe.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // These pointers lead into argv_s and envs, which must not change again before the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child carries these out in the order added: the opens come before the change of folder,
    // so a relative dir is still taken from the parent's folder.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return o;

    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            // Death by a signal gives 128 plus its number, as a shell does: signal 11 gives 139.
            o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Waits for the killed child so that no zombie stays; exit_code keeps its -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    o.out = slurp(out_file);
    o.err = slurp(err_file);
    std::filesystem::remove(out_file);
    std::filesystem::remove(err_file);
    return o;
}

inline std::string bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace e2e
