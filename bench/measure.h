#pragma once
// Runs one command as a child process and takes its wall time and peak memory.

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0;
    double cpu = 0;      // the child's processor time, user and system (its task-clock)
    double peak_mb = 0;  // the child's largest resident set
    int status = 0;      // exit code; -1 when it did not exit normally
};

struct Command {
    std::vector<std::string> argv;  // argv[0] is an absolute path
    std::filesystem::path folder;   // the working folder
    std::vector<std::string> env;   // NAME=value added to the environment
};

// Runs `c` with standard input from /dev/null and its output thrown away.
Run run(const Command& c);

// The run of median time (with the largest peak memory seen and any failure).
Run median(std::vector<Run> runs);

// The median of `times` runs of `c`.
Run median_of(const Command& c, int times);

}  // namespace bench
