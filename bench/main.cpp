// The benchmark of the daily scan and the agenda editor over generated agendas: every command is
// a real process on a real file, timed from its start to its exit, with its peak memory, and set
// against a plain read of the same file made in the same run (warm cache: every file is read
// once before it is measured). Prints one Markdown table.
//
//   rappelette-bench --ravelot PATH --agenda PATH --cache DIR [--tailles 10000,100000,1000000]
//                    [--fois 3] [--import 100000]
//   rappelette-bench --lire FILE      (the plain read: the file in 1 MiB pieces, nothing else)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "agendas.h"
#include "measure.h"

namespace {

namespace fs = std::filesystem;
using bench::Command;
using bench::Run;

int plain_read(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    std::vector<unsigned char> piece(1u << 20);
    unsigned sum = 0;
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0) return 1;
        if (n == 0) break;
        sum += piece[static_cast<std::size_t>(n) - 1];
    }
    ::close(fd);
    return sum == 0xFFFFFFFFu ? 2 : 0;  // keeps the read from being optimised away
}

struct Options {
    std::string self, ravelot, agenda;
    fs::path cache;
    std::vector<std::uint32_t> sizes{10000, 100000, 1000000};
    int times = 3;
    std::uint32_t import = 100000;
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
            o.import = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
        } else if (k == "--tailles") {
            o.sizes.clear();
            for (std::size_t at = 0; at < v.size();) {
                std::size_t comma = v.find(',', at);
                if (comma == std::string::npos) comma = v.size();
                o.sizes.push_back(static_cast<std::uint32_t>(std::stoul(v.substr(at, comma - at))));
                at = comma + 1;
            }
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
    Table() {
        std::printf("| command | events | time | per event | × read | × empty | peak memory |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    }
    // `read` and `empty` are the runs this one is set against (0 seconds: none).
    void row(const std::string& what, std::uint32_t events, const Run& r, double read,
             double empty) {
        char per[32] = "";
        if (events > 0) std::snprintf(per, sizeof per, "%.2f µs", r.seconds * 1e6 / events);
        char x_read[32] = "", x_empty[32] = "";
        if (read > 0) std::snprintf(x_read, sizeof x_read, "%.1f", r.seconds / read);
        if (empty > 0) std::snprintf(x_empty, sizeof x_empty, "%.1f", r.seconds / empty);
        failed = failed || r.status != 0;
        std::printf("| %s%s | %u | %.3f s | %s | %s | %s | %.1f MB |\n", what.c_str(),
                    r.status != 0 ? " (failed)" : "", events, r.seconds, per, x_read, x_empty,
                    r.peak_mb);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--lire") return plain_read(argv[2]);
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
            (void)bench::run(read);  // warms the cache
            const Run r = bench::median_of(read, o.times);
            table.row("plain read of the file", n, r, 0, 0);
            const double t = r.seconds;
            Command scan{{o.ravelot}, work, env};
            table.row("`ravelot` (journal backend)", n, bench::median_of(scan, o.times), t, 0);
            table.row("`du-jour`", n, bench::median_of(editor(work, {"du-jour"}), o.times), t, 0);
            table.row("`lister`", n, bench::median_of(editor(work, {"lister"}), o.times), t, 0);
            table.row("`verifier`", n, bench::median_of(editor(work, {"verifier"}), o.times), t, 0);
            // The export is written as the agenda is read: its memory does not grow with it.
            for (const char* target : {"export.csv", "export.ics"}) {
                const std::string out = (work / target).string();
                table.row(std::string("`exporter` to ") + target, n,
                          bench::median_of(editor(work, {"exporter", out}), o.times), t, 0);
                fs::remove(out);
            }
            // The agenda window opened on the journal screen, its list shown, then closed.
            table.row("`fenetre` opened and closed (journal screen)", n,
                      bench::median_of(editor(work, {"fenetre"}), o.times), t, 0);
            const auto [add, remove] = add_and_remove(work, n);
            table.row("`ajouter` one event", n, add, t, add_empty.seconds);
            table.row("`supprimer` that event", n, remove, t, remove_empty.seconds);
        }
        if (o.import > 0) {
            const fs::path csv = bench::cached_csv(o.cache, o.import);
            std::vector<Run> runs;
            for (int i = 0; i < o.times; ++i) {
                bench::empty_folder(work);
                runs.push_back(bench::run(editor(work, {"importer", csv.string()})));
            }
            table.row("`importer` a CSV into an empty agenda", o.import, bench::median(runs), 0, 0);
        }
        fs::remove_all(work);
        return table.failed ? 3 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rappelette-bench: %s\n", e.what());
        return 1;
    }
}
