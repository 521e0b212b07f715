#pragma once
// The torture of the agenda: real editors killed at random moments, and editors and reminders
// running side by side on one agenda (docs/robustness.md).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace torture {

namespace fs = std::filesystem;

struct Setup {
    fs::path editor;   // rappelette-agenda
    fs::path ravelot;  // the reminder
    fs::path work;     // a folder of this run's own
    std::uint64_t seed = 1;
    std::chrono::seconds budget{60};  // each part stops starting new work past it
    long kills = 1000;                // kill part: at most this many kills
    long rounds = 20;                 // concurrent part: at most this many rounds
    std::set<std::string> left_out;   // kill part: commands not tried (by their first word)
};

struct Run {
    int code = -1;        // exit code; -1 when killed
    bool killed = false;  // still running when the kill came
    std::string out, err;
    std::chrono::microseconds took{0};
};

// The editor on `folder`, with the reminder's date fixed; killed after `kill_after` when given.
Run run_editor(const Setup& s, const fs::path& folder, const std::vector<std::string>& args,
               std::optional<std::chrono::microseconds> kill_after = std::nullopt);
// The reminder in `folder` on the journal backend, every window answered by default.
Run run_reminder(const Setup& s, const fs::path& folder);

// What a user can see of a folder: every agenda record (bytes, record order), record 1 of the
// settings, and the export files there (an iCalendar export's stamp of the hour left out).
struct State {
    std::vector<std::string> events;
    std::string settings;  // "" when there is none
    std::map<std::string, std::string> exports;
    bool operator==(const State&) const = default;
};
State read_state(const fs::path& folder);
std::string describe(const State& st);

// The text of an agenda record as stored (blank-padded), trailing blanks dropped.
std::string comment_of(const std::string& record);
std::string code_of(const std::string& record);

// Empties `folder` (made when missing).
void empty_folder(const fs::path& folder);
// A lock mark left by a process that is gone: counted and removed, so that the next writer is
// not refused for ever. True when there was one.
bool clear_dead_lock(const fs::path& folder);
// Files a killed writer left beside the data (new-file images, lock marks moved aside).
std::vector<std::string> stray_files(const fs::path& folder);

int run_kills(const Setup& s);   // 0 when every kill left the old or the new state
int run_rounds(const Setup& s);  // 0 when every round ended with exactly the expected events

}  // namespace torture
