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
        // Looked at before the report: a peer that reports and ends at once still counts.
        const bool ended = !process_.running();
        if (auto report = read_report()) return report;
        if ((ended && !std::filesystem::exists(ready_)) ||
            std::chrono::steady_clock::now() >= end) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<std::map<std::string, int>> StorePeer::read_report() const {
    // The report appears whole (the peer renames it into place), but under Wine a file just
    // renamed into place refuses to open for a moment (a sharing violation): it is then taken
    // as not there yet. A report always names at least one file.
    std::ifstream in(ready_);
    if (!in.is_open()) return std::nullopt;
    std::map<std::string, int> report;
    std::string name;
    int code = 0;
    while (in >> name >> code) report[name] = code;
    if (report.empty()) return std::nullopt;
    return report;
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
