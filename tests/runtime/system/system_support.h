#pragma once
// Shared by the system tests: waiting, boundedly, for a file a second process writes.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/files.h"

namespace systemtest {

// The contents of `file` once it exists, or nothing after `limit`.
inline std::optional<std::string> wait_for_file(
    const std::filesystem::path& file, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            return testsupport::read_whole_file(file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

inline std::filesystem::path marker_helper(const std::filesystem::path& own) {
#ifdef _WIN32
    return own.parent_path() / "rt_system_marker.exe";
#else
    return own.parent_path() / "rt_system_marker";
#endif
}

}  // namespace systemtest
