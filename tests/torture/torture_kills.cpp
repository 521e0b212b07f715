// Every writing command of the editor, killed with SIGKILL at a random moment of its run. The
// same command run to its end on a copy of the folder gives the new state; after the kill the
// agenda must verify as well as the old or the new state did, and hold exactly one of them.

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "torture.h"

namespace torture {

namespace {

using Clock = std::chrono::steady_clock;

// A failure can also be counted under old_state or new_state: a wrong exit code is found after the
// state has been matched.
struct Tally {
    long runs = 0, killed = 0, old_state = 0, new_state = 0, failures = 0;
};

// The first word of the name is what Setup::left_out is matched against. What `make` changes in
// the folder belongs to the state before the command, since run_kills reads that state afterwards.
struct Command {
    std::string name;
    // Readies the folder (may change it) and gives the command line.
    std::function<std::vector<std::string>(const fs::path&, long, std::mt19937_64&)> make;
};

int record_count(const fs::path& folder) {
    return static_cast<int>(read_state(folder).events.size());
}

std::string pick_record(const fs::path& folder, std::mt19937_64& rng) {
    const int n = record_count(folder);
    // Records are numbered from 1: with five of them the result is 1 to 5. An empty agenda still
    // gives "1", which also avoids a modulo by zero.
    return std::to_string(n <= 1 ? 1 : 1 + static_cast<int>(rng() % static_cast<unsigned>(n)));
}

// The stream is a temporary, so the file is flushed and closed before the editor is started on it.
// Binary mode keeps the line ends as written.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A byte of the key block flipped: the next open finds a key to rebuild.
void damage_key(const fs::path& folder) {
    std::fstream f(folder / "EPHEMERI.rpl", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(-6, std::ios::end);
    char c = 0;
    f.get(c);
    // The read moved the position on by one, and a file stream needs a seek between reading and
    // writing. XOR with a non-zero value is sure to change the byte.
    f.seekp(-6, std::ios::end);
    f.put(static_cast<char>(c ^ 0x5A));
}

// The fixed header's checksum broken, and what earlier repairs kept taken away: the next
// "verifier --reparer" salvages the agenda into a fresh file.
void damage_header(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("EPHEMERI.rpl.abime")) fs::remove(e.path());
    }
    std::fstream f(folder / "EPHEMERI.rpl", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(40);
    char c = 0;
    f.get(c);
    f.seekp(40);
    f.put(static_cast<char>(c ^ 0x5A));
}

// More events than the store moves in one piece (a megabyte of records) after the first one.
constexpr int kLargeAgenda = 8200;
// Above the 65 536 events that "importer-gros" below is meant to pass.
constexpr int kLargeImport = 70000;

// One command keeps a reference to `s`, so the Setup must outlive the table, while `inputs` is
// copied into each command that needs it. The order counts too: run_kills picks by index, so
// moving an entry changes what a given seed runs.
std::vector<Command> commands(const Setup& s, const fs::path& inputs) {
    return {
        {"ajouter",
         [](const fs::path&, long i, std::mt19937_64&) {
             // The counter in the text makes each added event different from those of earlier
             // passes, so the old and the new state can be told apart.
             return std::vector<std::string>{"ajouter", "14/07/2025", i % 2 ? "a!" : "h",
                                             "ajouté " + std::to_string(i)};
         }},
        {"modifier",
         [](const fs::path& f, long i, std::mt19937_64& rng) {
             return std::vector<std::string>{"modifier", pick_record(f, rng),
                                             "--texte",  "modifié " + std::to_string(i),
                                             "--code",   "m"};
         }},
        {"supprimer",
         [](const fs::path& f, long, std::mt19937_64& rng) {
             return std::vector<std::string>{"supprimer", pick_record(f, rng)};
         }},
        // An early event of a large agenda: every later record moves down, a piece at a time.
        {"supprimer-début",
         [&s, inputs](const fs::path& f, long, std::mt19937_64& rng) {
             // run_kills replaces an agenda of more than 60 records before it calls this, so each
             // draw imports the large file anew; only the CSV is written once and reused. The
             // import runs to its end and belongs to the state before the command.
             if (record_count(f) < kLargeAgenda) {
                 const fs::path csv = inputs / "gros.csv";
                 if (!fs::exists(csv)) {
                     std::string text = "date;code;texte\n";
                     for (int k = 0; k < kLargeAgenda; ++k) {
                         // Days stay within 1 to 28, valid in every month, and months within 1 to
                         // 9, which the fixed "/0" relies on. For k = 30 the date is 03/04/2025.
                         const int day = 1 + k % 28;
                         text += (day < 10 ? "0" : "") + std::to_string(day) + "/0" +
                                 std::to_string(1 + k % 9) + "/2025;u;grand " + std::to_string(k) +
                                 "\n";
                     }
                     write_text(csv, text);
                 }
                 run_editor(s, f, {"importer", csv.string()});
             }
             return std::vector<std::string>{"supprimer", std::to_string(1 + rng() % 3)};
         }},
        {"intervalle",
         [](const fs::path&, long i, std::mt19937_64&) {
             // Goes from 0 to 719900 in steps of 100 and starts again at 0 when i reaches 7200.
             return std::vector<std::string>{"intervalle", "--centiemes",
                                             std::to_string(100 * (i % 7200))};
         }},
        {"importer",
         [inputs](const fs::path&, long i, std::mt19937_64&) {
             std::string csv = "date;code;texte\n";
             for (int k = 0; k < 8; ++k) {
                 // k stays below 8, so the days are 01 to 08 and the single leading zero is right.
                 csv += "0" + std::to_string(1 + k) + "/08/2025;u;importé " + std::to_string(i) +
                        "-" + std::to_string(k) + "\n";
             }
             // Written beside the agenda folder, not in it: the file is no part of the compared
             // state, and the reference run and the killed run read the same one.
             write_text(inputs / "lot.csv", csv);
             return std::vector<std::string>{"importer", (inputs / "lot.csv").string()};
         }},
        // More events than an earlier editor landed in one lot (65 536): one change all the
        // same. Slow in a debug build: the tests' short run leaves it to scripts/torture.
        {"importer-gros",
         [inputs](const fs::path&, long, std::mt19937_64&) {
             const fs::path csv = inputs / "import-gros.csv";
             if (!fs::exists(csv)) {
                 std::string text = "date;code;texte\n";
                 for (int k = 0; k < kLargeImport; ++k) {
                     // Day and month are not padded here: k = 29 gives 2/6/2025.
                     text += std::to_string(1 + k % 28) + "/" + std::to_string(1 + k % 12) +
                             "/2025;u;gros import " + std::to_string(k) + "\n";
                 }
                 write_text(csv, text);
             }
             return std::vector<std::string>{"importer", csv.string()};
         }},
        {"importer-ics",
         [inputs](const fs::path&, long i, std::mt19937_64&) {
             std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
             for (int k = 0; k < 4; ++k) {
                 // The last digit of the date is k, so the four events fall on 10 to 13 September
                 // 2025.
                 ics += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:2025091" + std::to_string(k) +
                        "\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:calendrier " + std::to_string(i) + "-" +
                        std::to_string(k) + "\r\nEND:VEVENT\r\n";
             }
             write_text(inputs / "lot.ics", ics + "END:VCALENDAR\r\n");
             return std::vector<std::string>{"importer", (inputs / "lot.ics").string()};
         }},
        {"exporter",
         [](const fs::path& f, long i, std::mt19937_64&) {
             // The export goes into the agenda folder itself, where read_state sees it; run_kills
             // points the reference run at its own copy. Odd passes write CSV, even ones
             // iCalendar.
             return std::vector<std::string>{"exporter",
                                             (f / (i % 2 ? "sortie.csv" : "sortie.ics")).string()};
         }},
        {"verifier --reparer",
         [](const fs::path& f, long, std::mt19937_64&) {
             // With fewer than two records the key is left as it is, and the command runs all the
             // same.
             if (record_count(f) >= 2) damage_key(f);
             return std::vector<std::string>{"verifier", "--reparer"};
         }},
        {"verifier --reparer (en-tête)",
         [](const fs::path& f, long, std::mt19937_64&) {
             damage_header(f);
             return std::vector<std::string>{"verifier", "--reparer"};
         }},
        {"demo",
         [](const fs::path& f, long, std::mt19937_64&) {
             empty_folder(f);
             return std::vector<std::string>{"demo"};
         }},
    };
}

// The agenda a round starts from when it has grown too large or is gone.
void fresh_agenda(const Setup& s, const fs::path& folder, const fs::path& inputs) {
    empty_folder(folder);
    std::string csv = "date;code;texte\n";
    // Every third event, k = 3, 6, 9 and 12, gets the code "h!"; the other eight get "a".
    for (int k = 1; k <= 12; ++k) {
        csv +=
            "14/07/2025;" + std::string(k % 3 ? "a" : "h!") + ";base " + std::to_string(k) + "\n";
    }
    write_text(inputs / "base.csv", csv);
    run_editor(s, folder, {"importer", (inputs / "base.csv").string()});
    run_editor(s, folder, {"intervalle", "0"});
}

bool verifies(const Setup& s, const fs::path& folder) {
    return run_editor(s, folder, {"verifier"}).code == 0;
}

}  // namespace

// Each pass draws a command, lets it ready the folder, notes the state, runs the command whole on
// a copy and then again on the folder with a kill, and compares. The folder carries over to the
// next pass, so kills pile up on one agenda until it is rebuilt. The seed fixes the random draws
// but not the moments of the kills, which also depend on measured run times.
int run_kills(const Setup& s) {
    const fs::path folder = s.work / "agenda", ref = s.work / "reference", inputs = s.work / "in";
    fs::create_directories(inputs);
    std::mt19937_64 rng(s.seed);
    std::vector<Command> table;
    for (auto& c : commands(s, inputs)) {
        // Only the word before the first blank is compared, so "verifier" leaves out both repair
        // commands. A name without a blank is taken whole.
        if (!s.left_out.count(c.name.substr(0, c.name.find(' ')))) table.push_back(std::move(c));
    }
    // An empty table would make the draw below a modulo by zero.
    if (table.empty()) return 0;
    std::vector<Tally> tally(table.size());
    long stale_locks = 0, failures = 0, kills = 0;
    std::set<std::string> strays;
    const auto start = Clock::now(), end = start + s.budget;

    fresh_agenda(s, folder, inputs);
    bool state_verifies = verifies(s, folder);
    // `i` counts passes, not kills: a command that ends before its kill uses up a pass and some
    // time, but none of the allowed kills.
    for (long i = 0; kills < s.kills && Clock::now() < end; ++i) {
        if (record_count(folder) > 60 || record_count(folder) == 0) {
            fresh_agenda(s, folder, inputs);
            state_verifies = verifies(s, folder);
        }
        const std::size_t c = rng() % table.size();
        Tally& t = tally[c];
        const auto args = table[c].make(folder, i, rng);
        if (table[c].name.starts_with("verifier --reparer") || table[c].name == "demo") {
            // These commands damage or empty the folder while readying it, so the verdict kept
            // from the last pass no longer describes it.
            state_verifies = verifies(s, folder);
        }
        const State before = read_state(folder);

        // The new state: the same command, to its end, on a copy.
        empty_folder(ref);
        fs::copy(folder, ref, fs::copy_options::recursive);
        std::vector<std::string> ref_args = args;
        for (auto& a : ref_args) {
            // A path inside the agenda folder is moved to the copy, agenda/sortie.csv becoming
            // reference/sortie.csv; otherwise the reference run would write into the folder under
            // test. Keeping the file name alone is enough, as exports lie directly in the folder.
            if (a.starts_with(folder.string())) a = (ref / fs::path(a).filename()).string();
        }
        const Run whole = run_editor(s, ref, ref_args);
        const State after_whole = read_state(ref);
        const bool whole_verifies = verifies(s, ref);

        // The floor of 1000 µs keeps the range from being empty. The delay goes up to a fifth past
        // the measured time: for 50000 µs it is 0 to 59999, so kills can fall near the very end
        // and some runs finish first.
        const auto longest = std::max<long long>(whole.took.count(), 1000);
        const auto delay = std::chrono::microseconds(
            static_cast<long long>(rng() % static_cast<unsigned long long>(longest + longest / 5)));
        const Run cut = run_editor(s, folder, args, delay);
        ++t.runs;
        if (cut.killed) {
            ++t.killed;
            ++kills;
        }
        // Done before the checks below and the next pass, which run the editor on this folder
        // again.
        if (clear_dead_lock(folder)) ++stale_locks;
        // A set, so a name met on several passes counts once.
        for (auto& name : stray_files(folder)) strays.insert(name);
        const bool now_verifies = verifies(s, folder);
        const State after = read_state(folder);

        std::string fault;
        // The content and the verifier's verdict must both match the same side. After a repair the
        // content may equal that of before, and the verdict alone then tells the two apart. A
        // command that changes nothing counts as the old state.
        if (after == before && now_verifies == state_verifies) {
            ++t.old_state;
        } else if (after == after_whole && now_verifies == whole_verifies) {
            ++t.new_state;
        } else {
            // The first message is for content that matches one side with the wrong verdict, the
            // second for content that matches neither.
            fault = after == before || after == after_whole
                        ? "l'agenda ne se vérifie plus comme avant ni comme après"
                        : "l'agenda ne tient ni l'état d'avant ni celui d'après";
        }
        // A run that beat its kill must return the same code as the reference run. This is checked
        // even when the state matched, and replaces any message set above.
        if (!cut.killed && cut.code != whole.code) {
            fault = "la commande finie a rendu " + std::to_string(cut.code) + " au lieu de " +
                    std::to_string(whole.code);
        }
        if (!fault.empty()) {
            ++t.failures;
            ++failures;
            std::cerr << "ÉCHEC (" << table[c].name << ", tué après " << delay.count() << " µs sur "
                      << whole.took.count() << ") : " << fault << "\n  avant : " << describe(before)
                      << "\n  après la commande entière : " << describe(after_whole)
                      << "\n  après le kill : " << describe(after)
                      << "\n  verifier : " << now_verifies << " (avant " << state_verifies
                      << ", après " << whole_verifies << ")\n";
            // Five failures end the run early; the table and the totals are still printed.
            if (failures >= 5) break;
        }
        // The next pass is measured against the verdict just seen, so one failure is not reported
        // again on each later pass.
        state_verifies = now_verifies;
    }

    std::printf("%-20s %7s %7s %9s %9s %7s\n", "commande", "lancées", "tuées", "d'avant", "d'après",
                "échecs");
    Tally sum;
    for (std::size_t c = 0; c < table.size(); ++c) {
        const Tally& t = tally[c];
        std::printf("%-20s %7ld %7ld %9ld %9ld %7ld\n", table[c].name.c_str(), t.runs, t.killed,
                    t.old_state, t.new_state, t.failures);
        sum.runs += t.runs;
        sum.killed += t.killed;
        sum.old_state += t.old_state;
        sum.new_state += t.new_state;
        sum.failures += t.failures;
    }
    std::printf("%-20s %7ld %7ld %9ld %9ld %7ld\n", "total", sum.runs, sum.killed, sum.old_state,
                sum.new_state, sum.failures);
    long images = 0;
    // The comparison adds 1 for each name that contains ".new-"; all other names are printed as
    // ".gone-" files.
    for (const auto& name : strays) images += name.find(".new-") != std::string::npos;
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
    // The last file count covers only what is in the folder now: files seen earlier may have gone
    // when the agenda was rebuilt.
    std::printf(
        "verrous laissés par un éditeur tué (retirés) : %ld\n"
        "fichiers laissés à côté des données par un éditeur tué : %ld vus (%ld images de "
        "nouveau fichier .new-, %ld .gone-), %ld encore là à la fin\n"
        "durée : %lld s\n",
        stale_locks, static_cast<long>(strays.size()), images,
        static_cast<long>(strays.size()) - images, static_cast<long>(stray_files(folder).size()),
        static_cast<long long>(took.count()));
    return failures == 0 ? 0 : 1;
}

}  // namespace torture
