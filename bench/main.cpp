// The benchmark of the daily scan and the agenda editor over generated agendas: every command is
// a real process on a real file, timed from its start to its exit (wall and processor time),
// with its peak memory, and set against `cat` of the same file and a plain read of it made in
// the same run (warm cache: every file is read once before it is measured). Prints two Markdown
// tables: every command, then the goals with what was measured.
//
//   rappelette-bench --ravelot PATH --agenda PATH --cache DIR [--tailles 10000,100000,1000000]
//                    [--fois 3] [--import 100000,1000000]
//   rappelette-bench --lire FILE           (the plain read: the file in 1 MiB pieces, nothing else)
//   rappelette-bench --copier FROM TO      (a plain copy of a file, synced)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "agendas.h"
#include "measure.h"

namespace {

namespace fs = std::filesystem;
using bench::Command;
using bench::Run;

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;

// A reading buffer on a page boundary: one a few bytes past it reads up to twice as slowly,
// which would make every "× read" figure too kind.
struct Aligned {
    unsigned char* data = static_cast<unsigned char*>(std::aligned_alloc(kPage, kPiece));
    ~Aligned() { std::free(data); }
};

int plain_read(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    Aligned piece;
    if (!piece.data) return 1;
    unsigned sum = 0;
    for (;;) {
        const ssize_t n = ::read(fd, piece.data, kPiece);
        if (n < 0) return 1;
        if (n == 0) break;
        sum += piece.data[static_cast<std::size_t>(n) - 1];
    }
    ::close(fd);
    return sum == 0xFFFFFFFFu ? 2 : 0;  // keeps the read from being optimised away
}

// What any change that rewrites a file costs at the least: every byte read and written once,
// then synced.
int plain_copy(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) return 1;
    Aligned piece;
    if (!piece.data) return 1;
    for (;;) {
        const ssize_t n = ::read(in, piece.data, kPiece);
        if (n < 0) return 1;
        if (n == 0) break;
        if (::write(out, piece.data, static_cast<std::size_t>(n)) != n) return 1;
    }
    if (::fsync(out) != 0) return 1;
    ::close(in);
    ::close(out);
    return 0;
}

std::vector<std::uint32_t> numbers(const std::string& v) {
    std::vector<std::uint32_t> out;
    for (std::size_t at = 0; at < v.size();) {
        std::size_t comma = v.find(',', at);
        if (comma == std::string::npos) comma = v.size();
        out.push_back(static_cast<std::uint32_t>(std::stoul(v.substr(at, comma - at))));
        at = comma + 1;
    }
    return out;
}

struct Options {
    std::string self, ravelot, agenda;
    fs::path cache;
    std::vector<std::uint32_t> sizes{10000, 100000, 1000000};
    int times = 3;
    std::vector<std::uint32_t> imports{100000};
};

Options parse(int argc, char** argv) {
    Options o;
    o.self = fs::absolute(argv[0]).string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--ravelot") {
            o.ravelot = fs::absolute(v).string();
        } else if (k == "--agenda") {
            o.agenda = fs::absolute(v).string();
        } else if (k == "--cache") {
            o.cache = fs::absolute(v);
        } else if (k == "--fois") {
            o.times = std::max(1, std::atoi(v.c_str()));
        } else if (k == "--import") {
            o.imports = numbers(v);
            std::erase(o.imports, 0u);
        } else if (k == "--tailles") {
            o.sizes = numbers(v);
        } else {
            throw std::runtime_error("unknown option " + k);
        }
    }
    if (o.ravelot.empty() || o.agenda.empty() || o.cache.empty()) {
        throw std::runtime_error("--ravelot, --agenda and --cache are needed");
    }
    return o;
}

class Table {
public:
    bool failed = false;
    std::map<std::pair<std::string, std::uint32_t>, Run> seen;
    Table() {
        std::printf(
            "| command | events | time | cpu | per event | × cat | × empty | peak memory |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    }
    // `cat` and `empty` are the runs this one is set against (0 seconds: none).
    void row(const std::string& what, std::uint32_t events, const Run& r, double cat,
             double empty) {
        seen[{what, events}] = r;
        char per[32] = "";
        if (events > 0) std::snprintf(per, sizeof per, "%.2f µs", r.seconds * 1e6 / events);
        char x_cat[32] = "", x_empty[32] = "";
        if (cat > 0) std::snprintf(x_cat, sizeof x_cat, "%.1f", r.seconds / cat);
        if (empty > 0) std::snprintf(x_empty, sizeof x_empty, "%.1f", r.seconds / empty);
        failed = failed || r.status != 0;
        std::printf("| %s%s | %u | %.3f s | %.3f s | %s | %s | %s | %.1f MB |\n", what.c_str(),
                    r.status != 0 ? " (failed)" : "", events, r.seconds, r.cpu, per, x_cat, x_empty,
                    r.peak_mb);
        std::fflush(stdout);
    }
    const Run* find(const std::string& what, std::uint32_t events) const {
        auto it = seen.find({what, events});
        return it == seen.end() ? nullptr : &it->second;
    }
};

const char* met(bool yes) { return yes ? "yes" : "no"; }

// The goals, judged at the largest agenda measured (and across the import sizes).
void goals(const Table& t, const Options& o) {
    const std::uint32_t n = *std::max_element(o.sizes.begin(), o.sizes.end());
    std::printf("\n| figure | events | measured | goal | met |\n|---|---:|---|---|---|\n");
    const Run* cat = t.find("`cat` of the file", n);
    const Run* scan = t.find("`ravelot` (journal backend)", n);
    if (cat && scan) {
        const double x_cpu = scan->cpu / cat->cpu, x_wall = scan->seconds / cat->seconds;
        std::printf(
            "| scan vs `cat` of the same file (task-clock) | %u | %.2f× (%.2f× wall; "
            "%.3f s against %.3f s) | ≤ 2.0× | %s |\n",
            n, x_cpu, x_wall, scan->cpu, cat->cpu, met(x_cpu <= 2.0));
    }
    std::printf(
        "| scan vs another reminder program on the same events | %u | not measured: no "
        "other reminder program is installed or run here | keep ahead | — |\n",
        n);
    const Run* early = t.find("`supprimer 1` (the first event)", n);
    const Run* copy = t.find("plain copy of the file, synced", n);
    if (early && copy) {
        const double x = early->seconds / copy->seconds;
        std::printf(
            "| `supprimer 1` (first event) | %u | %.3f s, %.1f MB; %.1f× a plain copy "
            "with its sync (%.3f s) | < 8 MB, ≤ 3× a plain copy with its sync | %s |\n",
            n, early->seconds, early->peak_mb, x, copy->seconds, met(early->peak_mb < 8 && x <= 3));
    }
    for (const char* target : {"export.csv", "export.ics"}) {
        if (const Run* r = t.find(std::string("`exporter` to ") + target, n)) {
            std::printf("| `exporter` to %s | %u | %.3f s, %.1f MB | < 8 MB | %s |\n", target, n,
                        r->seconds, r->peak_mb, met(r->peak_mb < 8));
        }
    }
    if (!o.imports.empty()) {
        std::string per;
        double first = 0, last = 0, peak = 0;
        bool all = true;
        for (std::uint32_t m : o.imports) {
            const Run* r = t.find("`importer` a CSV into an empty agenda", m);
            if (!r) {
                all = false;
                continue;
            }
            const double us = r->seconds * 1e6 / m;
            if (first == 0) first = us;
            last = us;
            peak = std::max(peak, r->peak_mb);
            char one[96];
            std::snprintf(one, sizeof one, "%s%.3f s at %u (%.2f µs an event)",
                          per.empty() ? "" : ", ", r->seconds, m, us);
            per += one;
        }
        if (all) {
            std::printf("| `importer` | %u | %s; %.1f MB at most | linear, < 16 MB | %s |\n",
                        o.imports.back(), per.c_str(), peak,
                        met(peak < 16 && (o.imports.size() < 2 || last <= 1.25 * first)));
        }
    }
    if (const Run* r = t.find("`prochains 7`", n)) {
        std::printf("| `prochains 7` | %u | %.3f s, %.1f MB | < 8 MB | %s |\n", n, r->seconds,
                    r->peak_mb, met(r->peak_mb < 8));
    }
    const Run* add = t.find("`ajouter` one event", n);
    const Run* add_empty = t.find("`ajouter` one event", 0);
    if (add && add_empty) {
        const double x = add->cpu / add_empty->cpu;
        std::printf(
            "| open of any command (key pages checked) | %u | `ajouter` %.1f ms CPU, "
            "%.1f× the empty agenda's %.1f ms | only the pages a command reads (open: "
            "the directory) | %s |\n",
            n, add->cpu * 1e3, x, add_empty->cpu * 1e3, met(x <= 3));
    }
    std::printf(
        "| Windows program under Wine: first window, an hour's wait | — | "
        "bench/wine_ravelot.sh, beside a minimal Win32 program in one run | within 1.5× a "
        "minimal Win32 program | see docs/performance.md |\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--lire") return plain_read(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--copier") return plain_copy(argv[2], argv[3]);
    try {
        const Options o = parse(argc, argv);
        const std::vector<std::string> env = {
            std::string("RAPPELETTE_HORLOGE=") + bench::kBenchClock, "RAPPELETTE_FENETRES=journal"};
        auto editor = [&](const fs::path& folder, std::vector<std::string> args) {
            Command c;
            c.argv = {o.agenda, "--dossier", folder.string()};
            c.argv.insert(c.argv.end(), args.begin(), args.end());
            c.folder = folder;
            c.env = env;
            return c;
        };
        // ajouter then supprimer of the record it made, so that the folder ends as it began.
        auto add_and_remove = [&](const fs::path& folder, std::uint32_t events) {
            std::vector<Run> adds, removes;
            for (int i = 0; i < o.times; ++i) {
                adds.push_back(bench::run(editor(folder, {"ajouter", "01/02/2020", "a", "Ajout"})));
                removes.push_back(
                    bench::run(editor(folder, {"supprimer", std::to_string(events + 1)})));
            }
            return std::pair{bench::median(adds), bench::median(removes)};
        };
        // Runs of a command that leaves something behind, put right after each run.
        auto each_then = [&](const Command& c, const std::function<void()>& after) {
            std::vector<Run> runs;
            for (int i = 0; i < o.times; ++i) {
                runs.push_back(bench::run(c));
                after();
            }
            return bench::median(runs);
        };

        const fs::path work = o.cache / "work";
        bench::empty_folder(work);  // empty: the empty agenda's figures
        const auto [add_empty, remove_empty] = add_and_remove(work, 0);

        Table table;
        table.row("`ajouter` one event", 0, add_empty, 0, 0);
        table.row("`supprimer` that event", 0, remove_empty, 0, 0);
        for (std::uint32_t n : o.sizes) {
            const fs::path folder = bench::cached_agenda(o.cache, n);
            bench::copy_folder(folder, work);
            const std::string file = (work / "EPHEMERI.rpl").string();
            Command read{{o.self, "--lire", file}, work, {}};
            Command cat_file{{"/bin/cat", file}, work, {}};
            (void)bench::run(read);  // warms the cache
            const Run c = bench::median_of(cat_file, o.times);
            table.row("`cat` of the file", n, c, 0, 0);
            const double t = c.seconds;
            table.row("plain read of the file (page-aligned)", n, bench::median_of(read, o.times),
                      t, 0);
            Command scan{{o.ravelot}, work, env};
            table.row("`ravelot` (journal backend)", n, bench::median_of(scan, o.times), t, 0);
            table.row("`du-jour`", n, bench::median_of(editor(work, {"du-jour"}), o.times), t, 0);
            table.row("`prochains 7`", n,
                      bench::median_of(editor(work, {"prochains", "7"}), o.times), t, 0);
            table.row("`lister`", n, bench::median_of(editor(work, {"lister"}), o.times), t, 0);
            table.row("`verifier`", n, bench::median_of(editor(work, {"verifier"}), o.times), t, 0);
            // The export is written as the agenda is read: its memory does not grow with it.
            for (const char* target : {"export.csv", "export.ics"}) {
                const fs::path out = work / target;
                table.row(
                    std::string("`exporter` to ") + target, n,
                    each_then(editor(work, {"exporter", out.string()}), [&] { fs::remove(out); }),
                    t, 0);
            }
            // The agenda window opened on the journal screen, its list shown, then closed.
            table.row("`fenetre` opened and closed (journal screen)", n,
                      bench::median_of(editor(work, {"fenetre"}), o.times), t, 0);
            const auto [add, remove] = add_and_remove(work, n);
            table.row("`ajouter` one event", n, add, t, add_empty.seconds);
            table.row("`supprimer` that event", n, remove, t, remove_empty.seconds);
            const fs::path copy = work / "copie.rpl";
            table.row("plain copy of the file, synced", n,
                      each_then(Command{{o.self, "--copier", file, copy.string()}, work, {}},
                                [&] { fs::remove(copy); }),
                      t, 0);
            // Every later record moves: the agenda is made anew before each run.
            if (n > 0) {
                table.row("`supprimer 1` (the first event)", n,
                          each_then(editor(work, {"supprimer", "1"}),
                                    [&] { bench::copy_folder(folder, work); }),
                          t, 0);
            }
        }
        for (std::uint32_t m : o.imports) {
            const fs::path csv = bench::cached_csv(o.cache, m);
            std::vector<Run> runs;
            for (int i = 0; i < o.times; ++i) {
                bench::empty_folder(work);
                runs.push_back(bench::run(editor(work, {"importer", csv.string()})));
            }
            table.row("`importer` a CSV into an empty agenda", m, bench::median(runs), 0, 0);
        }
        goals(table, o);
        fs::remove_all(work);
        return table.failed ? 3 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rappelette-bench: %s\n", e.what());
        return 1;
    }
}
