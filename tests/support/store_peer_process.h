#pragma once
// store_peer (tests/runtime/store/store_peer.cpp) as a real second process, for the sharing and
// lock tests of the store and of the program above it: started, its report awaited, told to
// stop, awaited. Every wait is bounded; a peer still running at the end is stopped, and killed
// if it will not stop.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace testsupport {

// The store's tests put their peer beside every test program.
std::filesystem::path store_peer_program();

class StorePeer {
public:
    // store_peer ACTION DATA READY STOP ARGS...; `signals` holds the peer's report and stop
    // files, under names of their own.
    StorePeer(const std::string& action, const std::filesystem::path& data,
              const std::filesystem::path& signals, const std::vector<std::string>& args);
    ~StorePeer();
    StorePeer(const StorePeer&) = delete;
    StorePeer& operator=(const StorePeer&) = delete;

    bool started() const { return process_.started(); }

    // The peer's report, file name -> store code; nothing if it has not come after `limit` or
    // the peer ended without one.
    std::optional<std::map<std::string, int>> wait_ready(
        std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The store's code for the file `name` in the peer's report; nothing without it.
    std::optional<int> wait_code(const std::string& name,
                                 std::chrono::milliseconds limit = std::chrono::seconds(60));

    void stop();
    bool wait_exit(std::chrono::milliseconds limit) { return process_.wait_exit(limit); }
    // Ends the peer at once, as a crash would: nothing it holds is given back by itself.
    void kill() { process_.kill(); }
#ifndef _WIN32
    int pid() const { return process_.pid(); }
#endif

private:
    std::optional<std::map<std::string, int>> read_report() const;

    std::filesystem::path ready_, stop_;
    ChildProcess process_;
};

}  // namespace testsupport
