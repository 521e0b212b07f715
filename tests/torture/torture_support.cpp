/*
 * Runs the editor and the reminder as child processes, then reads back what they left in an agenda
 * folder. Both runners go through one routine that fixes the clock, keeps output outside the
 * agenda folder and can kill the child after a delay. The state is read in this process through
 * the store and keeps raw records, from which code and comment are cut by offset. Other helpers
 * empty a folder, remove a lock whose owner has died and list leftover files by name.
 */
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/store/store.h"
#include "runtime/text/cp1252.h"
#include "support/process.h"
#include "torture.h"

namespace torture {

namespace {

using testsupport::ChildOptions;
using testsupport::ChildProcess;

// The day the reminder and the editor take for today: the base events are dated on it.
constexpr const char* kNow = "2025-07-14T09:00:00";
// Counts from the end of any kill delay. run_program spells this limit out in its message, so the
// two change together.
constexpr auto kLongestRun = std::chrono::seconds(120);

// A child that finish reports as killed gets code -1. The killed flag is also set when the time
// limit ended the run, and only the message put in err tells that case from a kill asked for.
Run run_program(const std::vector<std::string>& argv, const fs::path& folder,
                std::map<std::string, std::string> env, const std::string& tag,
                std::optional<std::chrono::microseconds> kill_after) {
    env["RAPPELETTE_HORLOGE"] = kNow;
    ChildOptions o;
    o.working_dir = folder;
    o.env = std::move(env);
    // The parent folder, since files written in the agenda folder would mix with what the programs
    // leave there.
    const fs::path outputs = folder.parent_path();
    o.out = outputs / (tag + ".out");
    o.err = outputs / (tag + ".err");
    ChildProcess p;
    const auto start = std::chrono::steady_clock::now();
    Run r;
    if (!p.start(argv, o)) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    if (kill_after) {
        std::this_thread::sleep_for(*kill_after);
        // A child that ended before the delay does not count as killed and keeps its own code:
        // with a delay of 5 ms and a run of 3 ms, running gives false and kill is skipped.
        r.killed = p.running();
        if (r.killed) p.kill();
    }
    const auto f = p.finish(kLongestRun);
    r.took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    r.code = f.killed ? -1 : f.code;
    if (f.killed && !r.killed) r.err = "did not end within two minutes\n";
    r.killed = r.killed || f.killed;
    r.out = f.out;
    r.err += f.err;
    std::error_code ec;
    fs::remove(o.out, ec);
    fs::remove(o.err, ec);
    return r;
}

std::string bytes_of(const std::vector<std::byte>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Joins whole records, so the length is a multiple of the record length. The store reports
// failures through error_code, checked after open and after each next; a failure gives the code in
// parentheses and drops the records read so far. With all false, reading stops after the first
// record.
std::string read_records(rt::store::Store& store, const rt::store::Layout& layout, bool all) {
    std::vector<std::byte> buf(layout.record_length);
    rt::store::File f(store, layout, buf);
    f.open(0x40);
    if (store.error_code() != 0) return "(" + std::to_string(store.error_code()) + ")";
    std::string out;
    f.set();
    while (!f.eof()) {
        f.next();
        if (store.error_code() != 0) return "(next " + std::to_string(store.error_code()) + ")";
        out += bytes_of(buf);
        if (!all) break;
    }
    return out;
}

// DTSTAMP tells when an iCalendar entry was produced, not what the event is, so it is left out of
// the state.
std::string without_stamps(const std::string& ics) {
    std::istringstream in(ics);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.starts_with("DTSTAMP:")) out += line + "\n";
    }
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Atomic because the concurrent rounds run commands from three threads at once, and two runs under
// one name would overwrite each other's output.
std::atomic<long> n{0};  // names the output files of each run

}  // namespace

Run run_editor(const Setup& s, const fs::path& folder, const std::vector<std::string>& args,
               std::optional<std::chrono::microseconds> kill_after) {
    std::vector<std::string> argv{s.editor.string(), "--dossier", folder.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, folder, {}, "editor-" + std::to_string(n++), kill_after);
}

// The folder is passed only as the working directory. The journal comes out on standard output,
// where one_round counts the sounds.
Run run_reminder(const Setup& s, const fs::path& folder) {
    return run_program({s.ravelot.string()}, folder,
                       {{"RAPPELETTE_FENETRES", "journal"}, {"RAPPELETTE_ACTIONS", ""}},
                       "reminder-" + std::to_string(n++), std::nullopt);
}

State read_state(const fs::path& folder) {
    State st;
    rt::store::Store store(folder);
    const auto& agenda = rappelette::LAYOUT_EPHEMERI();
    if (fs::exists(folder / "EPHEMERI.rpl")) {
        const std::string all = read_records(store, agenda, true);
        if (all.starts_with("(")) {
            st.events.push_back(all);
        } else {
            for (std::size_t at = 0; at + agenda.record_length <= all.size();
                 at += agenda.record_length) {
                st.events.push_back(all.substr(at, agenda.record_length));
            }
        }
    }
    // Settings without a record, or whose record is all zero (an interval of 0, no start
    // stamp), read as no settings at all, for the editor as for the reminder: a writer killed
    // between making the file and filling it leaves the first, demo's first step the second.
    if (fs::exists(folder / "RAPPELS.rpl")) {
        st.settings = read_records(store, rappelette::LAYOUT_RAPPELS(), false);
        // The whole record is compared, so an interval of 0 beside a start stamp is kept.
        if (st.settings == std::string(rappelette::LAYOUT_RAPPELS().record_length, '\0')) {
            st.settings.clear();
        }
    }
    for (const char* name : {"sortie.csv", "sortie.ics"}) {
        if (!fs::exists(folder / name)) continue;
        std::string text = testsupport::read_whole_file(folder / name);
        st.exports[name] = std::string(name).ends_with(".ics") ? without_stamps(text) : text;
    }
    return st;
}

// A record starts with 4 bytes of serial, 8 of code and 120 of comment: 4 + 8 + 120 = 132, the
// length tested here. A shorter string, such as an error code standing in for the records, gives
// "".
std::string comment_of(const std::string& record) {
    return record.size() < 132 ? "" : trimmed(record.substr(12, 120));
}

std::string code_of(const std::string& record) {
    return record.size() < 132 ? "" : trimmed(record.substr(4, 8));
}

std::string describe(const State& st) {
    std::string d = std::to_string(st.events.size()) + " évènements";
    for (const auto& e : st.events) {
        std::int32_t serial = 0;
        if (e.size() >= 4) std::memcpy(&serial, e.data(), 4);
        d += "\n  " + std::to_string(serial) + " " + rt::text::to_utf8(code_of(e)) + " " +
             rt::text::to_utf8(comment_of(e));
    }
    d += "\n  réglages : " + std::to_string(st.settings.size()) + " octets";
    for (const auto& [name, text] : st.exports) {
        d += "\n  " + name + " : " + std::to_string(text.size()) + " octets";
    }
    return d;
}

// Deletes everything below the folder. One that does not exist yet is no error, but a failed
// removal throws, as no error_code is passed.
void empty_folder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

bool clear_dead_lock(const fs::path& folder) {
    const fs::path mark = folder / "RAPPELS.rpl.lock";
    if (!fs::exists(mark)) return false;
    std::istringstream in(testsupport::read_whole_file(mark));
    std::string word;
    long pid = 0;
    while (in >> word) {
        // The number follows the word, as in "pid 4242"; without one, pid stays 0 and the mark is
        // treated as dead.
        if (word == "pid") in >> pid;
    }
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it
    // does not; EPERM means it lives under another user, so the mark stays.
    if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) return false;
    std::error_code ec;
    fs::remove(mark, ec);
    return true;
}

// Matches the two marks anywhere in a name, in this folder but not below it. A folder that cannot
// be opened gives an empty list.
std::vector<std::string> stray_files(const fs::path& folder) {
    std::vector<std::string> n;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.find(".new-") != std::string::npos || name.find(".gone-") != std::string::npos) {
            n.push_back(name);
        }
    }
    return n;
}

}  // namespace torture
