#pragma once
// Running the program itself, as a real process, for the tests that need one.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/journal_json.h"
#include "support/process.h"

namespace rappelette {

inline const char* const kProgram = RAPPELETTE_BINARY_DIR "/src/ravelot";

inline std::size_t count(const std::vector<testsupport::Entry>& v, const std::string& type) {
    std::size_t n = 0;
    for (const auto& e : v) n += e.type() == type ? 1u : 0u;
    return n;
}

// Runs the program in `dir` with `env` ("NAME=value") added, no display and (unless `env` says
// otherwise) on the journal; true when it ended
// with exit code 0 within a bound. What it prints is not kept.
inline bool run_program(const std::filesystem::path& dir, const std::vector<std::string>& env) {
    testsupport::ChildOptions o;
    o.working_dir = dir;
    // No desktop, whatever session the tests run in, and the journal unless `env` names another
    // screen: without one asked for, the program would wait for a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) o.env[name] = "";
    o.env["RAPPELETTE_FENETRES"] = "journal";
    for (const auto& e : env) {
        const auto eq = e.find('=');
        if (eq != std::string::npos) o.env[e.substr(0, eq)] = e.substr(eq + 1);
    }
    o.out = dir / ".programme-out";
    o.err = dir / ".programme-err";
    testsupport::ChildProcess child({kProgram}, o);
    if (!child.started()) return false;
    const testsupport::Finished f = child.finish(std::chrono::seconds(60));
    std::error_code ec;
    std::filesystem::remove(o.out, ec);
    std::filesystem::remove(o.err, ec);
    return !f.killed && f.signal == 0 && f.code == 0;
}

}  // namespace rappelette
