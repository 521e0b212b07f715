/*
 * Builds the benchmark's agendas and import files once and keeps them in a cache folder. A request
 * compares the folder's stamp with the text it expects, rebuilds the folder when they differ, and
 * writes the stamp last, so that a generation cut short is done again. The random generator is
 * seeded from the event count, so the same count gives the same events on each rebuild. Commands
 * work on copies, which leaves the cached agenda as it was.
 */
#include "agendas.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/store/store.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using rappelette::LONG;

// Bumped whenever what is generated changes, so that an old cache is made again.
constexpr const char* kStamp = "agenda-bench 2";  // 2: the key in pages

struct Event {
    LONG serial;
    const char* code;
};

// One event that is never due on the benchmark's day (Monday 15 June 2026), every rule's code in
// turn so that every rule's date test runs.
Event not_due(std::mt19937& rng, std::uint32_t i) {
    // Taken by i modulo 9, so event 13 gets index 4, "m". A code with "!" is judged by its first
    // letter, like the plain one.
    static const char* const codes[] = {"u", "a", "r", "h", "m", "u!", "a!", "h!", "m!"};
    const char* code = codes[i % 9];
    for (;;) {
        const LONG y = 2000 + static_cast<LONG>(rng() % 30);
        const LONG m = 1 + static_cast<LONG>(rng() % 12);
        // Stopping at 28 keeps every date real, February's included.
        const LONG d = 1 + static_cast<LONG>(rng() % 28);
        const LONG s = rappelette::SERIE_DE_DATE(y, m, d);
        const bool day_and_month = m == 6 && d == 15;
        // A refused date is drawn again with the same code, so the mix of codes stays even. On 15
        // June 2025 a "u" is kept, since its year must match too, while an "a" or "r" is refused.
        const bool due = (code[0] == 'u' && y == 2026 && day_and_month) ||
                         ((code[0] == 'a' || code[0] == 'r') && day_and_month) ||
                         (code[0] == 'h' && rappelette::NUMERO_JOUR(s) == 1) ||
                         (code[0] == 'm' && d == 15);
        if (!due) return {s, code};
    }
}

bool stamped(const fs::path& folder, const std::string& what) {
    std::ifstream in(folder / "stamp");
    std::string line;
    return std::getline(in, line) && line == what;
}

void stamp(const fs::path& folder, const std::string& what) {
    std::ofstream(folder / "stamp") << what << '\n';
}

void make_agenda(const fs::path& folder, std::uint32_t events) {
    // Takes the old stamp away along with the data, so a failure from here on leaves the folder
    // unstamped.
    fs::remove_all(folder);
    fs::create_directories(folder);
    rt::store::Store store(folder);
    rappelette::AGE_Enregistrement age{};
    rt::store::File file(store, rappelette::LAYOUT_EPHEMERI(),
                         std::as_writable_bytes(std::span(&age, 1)));
    file.create();
    file.open(0x12);
    if (store.error_code() != 0) throw std::runtime_error("cannot open the new agenda");
    std::mt19937 rng(events);
    // A batch at a time: one pass over the file per batch.
    constexpr std::uint32_t kBatch = 200000;
    std::vector<std::byte> batch;
    // 1,000,000 events take five batches; 0 events take none and leave the agenda without records.
    // done + i runs on across batches, so codes and numbers do not start again.
    for (std::uint32_t done = 0; done < events;) {
        const std::uint32_t take = std::min(kBatch, events - done);
        batch.clear();
        for (std::uint32_t i = 0; i < take; ++i) {
            const Event e = not_due(rng, done + i);
            age.DATEEVENEMENT = e.serial;
            age.UNIQUE = e.code;
            age.COMMENTAIRE = "Evenement de test numero " + std::to_string(done + i + 1);
            const auto* p = reinterpret_cast<const std::byte*>(&age);
            batch.insert(batch.end(), p, p + sizeof age);
        }
        file.add_all(batch);
        if (store.error_code() != 0) throw std::runtime_error("cannot fill the agenda");
        done += take;
    }
    file.close();
    rappelette::RAP_Enregistrement rap{};
    rt::store::File settings(store, rappelette::LAYOUT_RAPPELS(),
                             std::as_writable_bytes(std::span(&rap, 1)));
    settings.create();
}

}  // namespace

fs::path cached_agenda(const fs::path& cache, std::uint32_t events) {
    const fs::path folder = cache / ("agenda-" + std::to_string(events));
    const std::string what = std::string(kStamp) + " " + std::to_string(events);
    if (!stamped(folder, what)) {
        std::fprintf(stderr, "generating an agenda of %u events in %s\n", events,
                     folder.string().c_str());
        // In a child of its own, so that the benchmark's process stays small: its memory would
        // otherwise show in the figures of the commands it starts.
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // Nothing may be thrown out of the child, or it would run on in the parent's code.
            // _exit also keeps it from flushing output buffers it inherited.
            try {
                make_agenda(folder, events);
                stamp(folder, what);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) throw std::runtime_error("waitpid failed");
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error("the agenda could not be generated");
        }
    }
    return folder;
}

fs::path cached_csv(const fs::path& cache, std::uint32_t events) {
    const fs::path folder = cache / ("csv-" + std::to_string(events));
    const std::string what = std::string(kStamp) + " csv " + std::to_string(events);
    const fs::path csv = folder / "import.csv";
    if (!stamped(folder, what)) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream out(csv, std::ios::binary);
        std::mt19937 rng(events + 1);
        for (std::uint32_t i = 0; i < events; ++i) {
            const Event e = not_due(rng, i);
            // The longest line is 32 characters: 10 for the date, 2 for the code, 10 for the
            // number's digits, and 10 for the separators, "Import " and the newline.
            char line[64];
            std::snprintf(line, sizeof line, "%02d/%02d/%04d;%s;Import %u\n",
                          static_cast<int>(rappelette::JOUR_DE(e.serial)),
                          static_cast<int>(rappelette::MOIS_DE(e.serial)),
                          static_cast<int>(rappelette::ANNEE_DE(e.serial)), e.code, i + 1);
            out << line;
        }
        // Closed before the stamp is written, so that buffered lines reach the file first.
        out.close();
        stamp(folder, what);
    }
    return csv;
}

void empty_folder(const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
}

void copy_folder(const fs::path& from, const fs::path& to) {
    empty_folder(to);
    // The stamp is not copied, and a file missing from the source is skipped.
    for (const char* name : {"EPHEMERI.rpl", "RAPPELS.rpl"}) {
        if (fs::exists(from / name)) fs::copy_file(from / name, to / name);
    }
}

}  // namespace bench
