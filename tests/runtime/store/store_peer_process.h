#pragma once
// Runs store_peer (store_peer.cpp) as a real second process. The peer lives beside the test
// program, which finds it through its own executable's folder: a plain path on Linux, a Windows
// path under Wine, where the peer is started as a Windows program through CreateProcessW. Every
// wait is bounded; a peer still running at the end is stopped, and killed if it will not stop.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

namespace storetest {

inline std::filesystem::path own_folder() {
#ifdef _WIN32
    std::wstring buf(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    buf.resize(n);
    return std::filesystem::path(buf).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

inline std::filesystem::path peer_program() {
#ifdef _WIN32
    return own_folder() / "store_peer.exe";
#else
    return own_folder() / "store_peer";
#endif
}

class StorePeer {
public:
    // `signals` holds the peer's report and stop files; a folder of their own, not the data's.
    StorePeer(const std::string& action, const std::filesystem::path& data,
              const std::filesystem::path& signals, const std::vector<std::string>& args)
        : ready_(signals / ("ready-" + unique())), stop_(signals / ("stop-" + unique())) {
        std::vector<std::string> all = {peer_program().string(), action, data.string(),
                                        ready_.string(), stop_.string()};
        all.insert(all.end(), args.begin(), args.end());
        start(all);
    }
    ~StorePeer() {
        stop();
        if (!wait_exit(std::chrono::seconds(20))) kill();
    }
    StorePeer(const StorePeer&) = delete;
    StorePeer& operator=(const StorePeer&) = delete;

    bool started() const { return started_; }

    // The peer's report, file name -> store code; nothing if it has not come after `limit`.
    std::optional<std::map<std::string, int>> wait_ready(
        std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(ready_)) {
                std::map<std::string, int> out;
                std::ifstream in(ready_);
                std::string name;
                int code = 0;
                while (in >> name >> code) out[name] = code;
                return out;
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

    // Ends the peer at once, as a crash would: nothing of its own clean-up runs.
    void kill() {
        if (ended_) return;
#ifdef _WIN32
        TerminateProcess(pi_.hProcess, 9);
#else
        ::kill(pid_, SIGKILL);
#endif
        wait_exit(std::chrono::seconds(10));
    }

private:
    static std::string unique() { return std::to_string(std::random_device{}()); }

    std::filesystem::path ready_, stop_;
    bool started_ = false;
    bool ended_ = false;

#ifdef _WIN32
    PROCESS_INFORMATION pi_{};

    void start(const std::vector<std::string>& args) {
        std::wstring line;
        for (const auto& a : args) {
            line += L"\"" + std::filesystem::path(a).wstring() + L"\" ";
        }
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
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

}  // namespace storetest
