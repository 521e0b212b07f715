/*
 * Times commands as child processes and reduces repeated runs to one result. Each run forks,
 * points the child's standard streams at /dev/null, executes the command and reaps it, so the wall
 * time includes starting and ending the process. Repeats are sorted by that time, and a failure in
 * one of them survives into the result.
 */
#include "measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace bench {

Run run(const Command& c) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // The list is finished before pointers into it are taken, since growing it could move the
    // strings.
    env.insert(env.end(), c.env.begin(), c.env.end());
    std::vector<char*> argv, envp;
    for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // fork, not posix_spawn: a child started by vfork would inherit this process's peak memory
    // in its own figure (the kernel carries the old address space's peak across exec), while a
    // forked child carries only the little heap this process holds now.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A failed setup and a program that cannot be executed both end as status 127, so the
        // caller sees a failed run.
        const int null_in = ::open("/dev/null", O_RDONLY);
        const int null_out = ::open("/dev/null", O_WRONLY);
        if (null_in < 0 || null_out < 0 || ::dup2(null_in, 0) < 0 || ::dup2(null_out, 1) < 0 ||
            ::dup2(null_out, 2) < 0 || ::chdir(c.folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own usage, where getrusage would cover all the children waited for
    // so far.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    const auto end = std::chrono::steady_clock::now();
    Run r;
    r.seconds = std::chrono::duration<double>(end - start).count();
    // Linux counts ru_maxrss in KiB: 8192 becomes 8.0.
    r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    r.cpu = secs(usage.ru_utime) + secs(usage.ru_stime);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Run median(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    // Needs at least one run. Of 3 runs this is index 1; of 4 it is index 2, the slower of the
    // middle two.
    Run m = runs[runs.size() / 2];
    for (const auto& r : runs) {
        m.peak_mb = std::max(m.peak_mb, r.peak_mb);
        if (r.status != 0) m.status = r.status;
    }
    return m;
}

Run median_of(const Command& c, int times) {
    std::vector<Run> runs;
    for (int i = 0; i < times; ++i) runs.push_back(run(c));
    return median(std::move(runs));
}

}  // namespace bench
