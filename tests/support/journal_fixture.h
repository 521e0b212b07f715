#pragma once
// A whole program run in-process on the journal backend: a journal runtime installed with its
// virtual clock, a store on a fresh temporary folder, the cleared program state with the French
// settings DEBUT applies, the two files bound, and the journal captured for reading back.
//
//   testsupport::JournalRun run({"OK"}, testsupport::at(2025, 3, 3, 10, 0, 0));
//   run.write_settings(360000);
//   rappelette::AFFICHE_EVENEMENT();
//   auto boxes = run.entries("box");
//
// The halt ends nothing: its exit hook throws testsupport::Halted, which halts() catches.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/globales.h"
#include "runtime/system/clock.h"
#include "runtime/ui/journal/journal_window_layer.h"
#include "support/journal_json.h"
#include "support/temp_dir.h"

namespace testsupport {

struct Halted {
    int code = 0;
};

rt::system::LocalTime at(int year, int month, int day, int hour = 10, int minute = 0,
                         int second = 0);

class JournalRun {
public:
    explicit JournalRun(std::vector<std::string> actions = {},
                        rt::system::LocalTime start = at(2025, 3, 3),
                        rt::ui::journal::JournalOptions options = {});
    ~JournalRun();
    JournalRun(const JournalRun&) = delete;
    JournalRun& operator=(const JournalRun&) = delete;

    rt::ui::journal::JournalWindowLayer& ui();
    rt::ui::journal::VirtualClock& clock();
    const std::filesystem::path& dir() const { return dir_.path(); }

    // More scripted answers, after those given so far.
    void add_actions(const std::vector<std::string>& lines);

    // Files on disk, written through the store (the program's own files stay closed).
    void write_agenda(const std::vector<rappelette::AGE_Enregistrement>& records);
    void write_settings(rappelette::LONG rappels, rappelette::LONG demarrage = 0);
    // RAPPELS with these records, in order (record 2 holds the look back on missed days).
    void write_settings_records(const std::vector<rappelette::RAP_Enregistrement>& records);
    // Record 1 of RAPPELS as stored (read through a separate handle).
    rappelette::RAP_Enregistrement read_settings();
    // Record `n` of RAPPELS as stored, and how many records the file holds.
    rappelette::RAP_Enregistrement read_settings(int n, int* count = nullptr);

    // Runs `f`; true when it ended through the halt.
    template <class F>
    bool halts(F&& f) {
        try {
            f();
        } catch (const Halted&) {
            return true;
        }
        return false;
    }

    std::string journal() const { return out_.str(); }
    std::vector<Entry> entries() const { return parse_journal(out_.str()); }
    std::vector<Entry> entries(const std::string& type) const;

private:
    TempDir dir_;
    std::ostringstream out_;
};

// An agenda record: serial, code, comment (Windows-1252).
rappelette::AGE_Enregistrement agenda(rappelette::LONG serial, std::string_view code,
                                      std::string_view comment);

// Windows-1252 from UTF-8 source text, for readable expectations.
std::string cp(std::string_view utf8);

}  // namespace testsupport
