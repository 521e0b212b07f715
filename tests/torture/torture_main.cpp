// agenda_torture: kills the editor's writing commands at random moments, and runs two editors
// and the reminder side by side on one agenda (docs/robustness.md).
//
//   agenda_torture EDITOR RAVELOT WORK [--tuer N] [--rondes N] [--secondes S] [--graine N]
//                  [--sauf COMMANDE]...
//
// --tuer: how many kills (default 1000; 0: none); --rondes: how many concurrent rounds (default
// 0); --secondes: the time each part may take at most (default 60); --graine: the random seed;
// --sauf: a writing command (its first word) the kill part leaves out.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "torture.h"

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 4) % 2 != 0) {
        std::fprintf(stderr, "usage : agenda_torture EDITEUR RAVELOT DOSSIER [--tuer N] "
                             "[--rondes N] [--secondes S] [--graine N] [--sauf COMMANDE]\n");
        return 2;
    }
    torture::Setup s;
    s.editor = std::filesystem::absolute(argv[1]);
    s.ravelot = std::filesystem::absolute(argv[2]);
    s.work = std::filesystem::absolute(argv[3]);
    s.rounds = 0;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--sauf") {
            s.left_out.insert(argv[i + 1]);
            continue;
        }
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (flag == "--tuer") {
            s.kills = value;
        } else if (flag == "--rondes") {
            s.rounds = value;
        } else if (flag == "--secondes") {
            s.budget = std::chrono::seconds(value);
        } else if (flag == "--graine") {
            s.seed = static_cast<std::uint64_t>(value);
        } else {
            std::fprintf(stderr, "option inconnue : %s\n", flag.c_str());
            return 2;
        }
    }
    torture::empty_folder(s.work);
    std::printf("graine %llu\n", static_cast<unsigned long long>(s.seed));
    int failed = 0;
    if (s.kills > 0) failed |= torture::run_kills(s);
    if (s.rounds > 0) failed |= torture::run_rounds(s);
    if (failed) {
        std::printf("la torture a trouvé des défauts ; le dossier de travail reste : %s\n",
                    s.work.string().c_str());
    } else {
        std::filesystem::remove_all(s.work);
        std::printf("aucun défaut\n");
    }
    return failed;
}
