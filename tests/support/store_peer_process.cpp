#include "support/store_peer_process.h"

#include <fstream>
#include <random>
#include <thread>

namespace testsupport {

namespace {

std::string unique() { return std::to_string(std::random_device{}()); }

}  // namespace

std::filesystem::path store_peer_program() { return beside_this_program("store_peer"); }

StorePeer::StorePeer(const std::string& action, const std::filesystem::path& data,
                     const std::filesystem::path& signals, const std::vector<std::string>& args)
    : ready_(signals / ("ready-" + unique())), stop_(signals / ("stop-" + unique())) {
    std::vector<std::string> all = {store_peer_program().string(), action, data.string(),
                                    ready_.string(), stop_.string()};
    all.insert(all.end(), args.begin(), args.end());
    process_.start(all);
}

StorePeer::~StorePeer() {
    stop();
    if (!process_.wait_exit(std::chrono::seconds(20))) process_.kill();
}

std::optional<std::map<std::string, int>> StorePeer::wait_ready(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Looked at before the peer's end: a peer that reports and ends at once still counts.
        const bool ended = !process_.running();
        // The report appears whole (the peer renames it into place).
        if (std::filesystem::exists(ready_)) {
            std::map<std::string, int> report;
            std::ifstream in(ready_);
            std::string name;
            int code = 0;
            while (in >> name >> code) report[name] = code;
            return report;
        }
        if (ended || std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<int> StorePeer::wait_code(const std::string& name, std::chrono::milliseconds limit) {
    auto report = wait_ready(limit);
    if (!report) return std::nullopt;
    auto it = report->find(name);
    if (it == report->end()) return std::nullopt;
    return it->second;
}

void StorePeer::stop() {
    if (!std::filesystem::exists(stop_)) std::ofstream(stop_) << "stop\n";
}

}  // namespace testsupport
