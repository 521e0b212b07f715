#pragma once
// Runs the store's peer program (tests/runtime/store/store_peer.cpp) as a real second process:
// starts it, waits for its report, tells it to stop, waits for it to end. Every wait is bounded;
// a peer still running at the end is ended by its own id.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/system/program_start.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace datatest {

// The store's tests put their peer beside every test program.
inline std::filesystem::path store_peer_program() {
    auto folder = rt::system::own_executable().parent_path();
#ifdef _WIN32
    return folder / "store_peer.exe";
#else
    return folder / "store_peer";
#endif
}

inline std::string hex(unsigned mode) {
    char b[8];
    std::snprintf(b, sizeof b, "%x", mode);
    return b;
}

class Peer {
  public:
    // store_peer ACTION DIR READY STOP ARGS...; the signal files live in `signals`.
    Peer(const std::string& action, const std::filesystem::path& folder,
         const std::filesystem::path& signals, const std::vector<std::string>& args)
        : ready_(signals / "peer-ready"), stop_(signals / "peer-stop") {
        std::vector<std::string> all = {store_peer_program().string(), action, folder.string(),
                                        ready_.string(), stop_.string()};
        all.insert(all.end(), args.begin(), args.end());
        start(all);
    }
    ~Peer() {
        stop();
        if (!wait_exit(std::chrono::seconds(20))) kill_it();
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool started() const { return started_; }

    // The store's code of the peer's first file, once it has reported; nothing after `limit`
    // or when the peer ended without a report.
    std::optional<int> wait_ready(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(ready_)) {
                std::string name;
                int code = -1;
                std::ifstream(ready_) >> name >> code;
                return code;
            }
            if (!running()) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    void stop() {
        if (!std::filesystem::exists(stop_)) std::ofstream(stop_) << "stop\n";
    }

    bool wait_exit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Ends the peer at once, as a crash would: nothing it holds is given back by itself.
    void kill_it() {
        if (ended_) return;
#ifdef _WIN32
        TerminateProcess(pi_.hProcess, 1);
#else
        ::kill(pid_, SIGKILL);
#endif
        wait_exit(std::chrono::seconds(10));
    }

  private:
    std::filesystem::path ready_, stop_;
    bool started_ = false;
    bool ended_ = false;

#ifdef _WIN32
    PROCESS_INFORMATION pi_{};

    void start(const std::vector<std::string>& args) {
        std::string line;
        for (const auto& a : args) line += "\"" + a + "\" ";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &pi_) != 0;
        ended_ = !started_;
    }
    bool running() {
        if (ended_) return false;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) {
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
            ended_ = true;
        }
        return !ended_;
    }
#else
    pid_t pid_ = -1;

    void start(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        started_ = posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
        ended_ = !started_;
    }
    bool running() {
        if (ended_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
#endif
};

}  // namespace datatest
