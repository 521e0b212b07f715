/*
 * Carries a child process from start to end on top of the platform's spawn, reap_if_ended,
 * terminate and release. Waiting, killing and finishing all go through running(), the one place
 * that sets ended_. Once ended_ is set the platform is not asked again, since a child can be
 * reaped only once.
 */
#include "support/process.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/system/program_start.h"

namespace testsupport {

ChildProcess::~ChildProcess() {
    if (started_ && !ended_) kill();
    release();
}

bool ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (started_ || argv.empty()) return false;
    // With just one of the two files given, neither is kept and the child shares this process's
    // streams.
    if (!options.out.empty() && !options.err.empty()) {
        out_ = options.out;
        err_ = options.err;
    }
    started_ = spawn(argv, options);
    return started_;
}

bool ChildProcess::running() {
    if (!started_ || ended_) return false;
    ended_ = reap_if_ended();
    return !ended_;
}

bool ChildProcess::wait_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Short programs end within milliseconds: look often at first, then less.
    auto pause = std::chrono::milliseconds(1);
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

void ChildProcess::kill() {
    // A child that has already ended by itself keeps killed_ false, and with it its own exit code.
    if (!running()) return;
    terminate();
    killed_ = true;
    wait_exit(std::chrono::seconds(10));
}

Finished ChildProcess::finish(std::chrono::milliseconds limit) {
    Finished f;
    if (!started_) return f;
    if (!wait_exit(limit)) kill();
    f.code = exit_code().value_or(-1);
    f.signal = signal();
    f.killed = killed_;
    // Read only after the wait or the kill above, when the child should have stopped writing.
    if (!out_.empty()) {
        f.out = read_whole_file(out_);
        f.err = read_whole_file(err_);
    }
    return f;
}

std::filesystem::path beside_this_program(const std::string& name) {
    auto folder = rt::system::own_executable().parent_path();
#ifdef _WIN32
    return folder / (name + ".exe");
#else
    return folder / name;
#endif
}

}  // namespace testsupport
