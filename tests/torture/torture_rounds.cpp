// Two editors and the reminder in loops on one agenda. One editor deletes record 1 again and
// again, the other changes the code of a record picked at random, adds events of its own and
// sets the interval (a few seconds, rising), while the reminder announces the day over and over:
// on the journal backend its waiting window runs on a virtual clock, stamps the settings and
// ends, its relaunch only recorded. Each editor says which event it deleted
// or changed; at the end of the round the agenda must verify and hold exactly the events that
// follow from what they said, each once, and the last interval set. Every run of the reminder must announce at least the
// events due today that nobody could have deleted yet.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "torture.h"

namespace torture {

namespace {

constexpr int kBase = 40;         // events of the agenda a round starts from, all due today
constexpr int kDeletions = 12;    // supprimer 1, per round
constexpr int kChanges = 12;      // modifier N --code h, per round
constexpr int kAdditions = 6;     // ajouter, per round
constexpr int kIntervals = 6;     // intervalle, per round
constexpr int kLongestTries = 400;  // a command refused (file busy) is tried again, this often

// The event named in the editor's "... supprimé : DATE  CODE  « TEXTE » ..." line, without the
// blanks inside the quotes (plain, no-break or narrow no-break); "" when there is none.
std::string named_event(const std::string& err) {
    const auto open = err.rfind("\u00AB");   // «
    const auto close = err.rfind("\u00BB");  // »
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string text = err.substr(open + 2, close - open - 2);  // « and » are two bytes each
    for (const std::string blank : {" ", "\u00A0", "\u202F"}) {
        while (text.starts_with(blank)) text.erase(0, blank.size());
        while (text.ends_with(blank)) text.erase(text.size() - blank.size());
    }
    return text;
}

struct Said {
    std::mutex m;
    std::vector<std::string> deleted, changed, added;
    std::int32_t interval = 0;  // the last one set
    std::vector<std::string> problems;
    void note(std::vector<std::string>& to, std::string what) {
        std::lock_guard<std::mutex> l(m);
        to.push_back(std::move(what));
    }
    // A command that succeeded must say which event it acted on.
    void note_named(std::vector<std::string>& to, const Run& r) {
        const std::string what = named_event(r.err);
        if (what.empty()) {
            note(problems, "l'éditeur n'a pas nommé l'évènement : " + r.err);
        } else {
            note(to, what);
        }
    }
};

// Runs the command until it is done or refused for good; gives its last run.
Run until_done(const Setup& s, const fs::path& folder, const std::vector<std::string>& args) {
    Run r;
    for (int i = 0; i < kLongestTries; ++i) {
        r = run_editor(s, folder, args);
        if (r.code != 1 || r.err.find("réessayez") == std::string::npos) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return r;
}

bool one_round(const Setup& s, const fs::path& folder, std::mt19937_64& rng, long round) {
    empty_folder(folder);
    std::string csv = "date;code;texte\n";
    for (int k = 1; k <= kBase; ++k) csv += "14/07/2025;a;base " + std::to_string(k) + "\n";
    std::ofstream(s.work / "base.csv") << csv;
    run_editor(s, folder, {"importer", (s.work / "base.csv").string()});
    run_editor(s, folder, {"intervalle", "0"});

    Said said;
    std::atomic<bool> editing{true};
    std::atomic<int> deletions_done{0};
    const std::uint64_t seed_b = rng();
    std::thread deleter([&] {
        for (int i = 0; i < kDeletions; ++i) {
            const Run r = until_done(s, folder, {"supprimer", "1"});
            if (r.code == 0) said.note_named(said.deleted, r);
            deletions_done = i + 1;
        }
    });
    std::thread changer([&] {
        std::mt19937_64 own(seed_b);
        for (int i = 0; i < kChanges + kAdditions + kIntervals; ++i) {
            if (i % 4 == 3) {
                const auto value = static_cast<std::int32_t>(100 * (i + 1) + round % 100);
                const Run r = until_done(s, folder, {"intervalle", "--centiemes",
                                                     std::to_string(value)});
                if (r.code == 0) said.interval = value;
            } else if (i % 4 == 2) {
                const std::string text = "ajout " + std::to_string(round) + "-" + std::to_string(i);
                const Run r = until_done(s, folder, {"ajouter", "14/07/2025", "u", text});
                if (r.code == 0) said.note(said.added, text);
            } else {
                const auto n = std::to_string(1 + own() % (kBase - kDeletions));
                const Run r = until_done(s, folder, {"modifier", n, "--code", "h"});
                if (r.code == 0) said.note_named(said.changed, r);
            }
        }
    });
    std::thread reminder([&] {
        while (editing) {
            // Deletions take from the front: events past those tried so far stay due.
            const int safe = kBase - kDeletions;
            const Run r = run_reminder(s, folder);
            int announced = 0;
            for (std::size_t at = r.out.find("\"type\":\"sound\""); at != std::string::npos;
                 at = r.out.find("\"type\":\"sound\"", at + 1)) {
                ++announced;
            }
            if (r.code != 0 || announced < safe) {
                said.note(said.problems, "ravelot a rendu " + std::to_string(r.code) + " et annoncé " +
                                             std::to_string(announced) + " évènements (au moins " +
                                             std::to_string(safe) + " attendus)");
            }
        }
    });
    deleter.join();
    changer.join();
    editing = false;
    reminder.join();

    std::vector<std::string> faults = said.problems;
    if (run_editor(s, folder, {"verifier"}).code != 0) faults.push_back("verifier échoue");
    const State st = read_state(folder);
    std::int32_t interval = 0;
    if (st.settings.size() >= 4) std::memcpy(&interval, st.settings.data(), 4);
    if (interval != said.interval) {
        faults.push_back("intervalle " + std::to_string(interval) + " au lieu de " +
                         std::to_string(said.interval) + ", le dernier réglé");
    }
    std::multiset<std::string> have;
    std::map<std::string, std::string> code;
    for (const auto& e : st.events) {
        have.insert(comment_of(e));
        code[comment_of(e)] = code_of(e);
    }
    const std::set<std::string> deleted(said.deleted.begin(), said.deleted.end());
    const std::set<std::string> changed(said.changed.begin(), said.changed.end());
    if (deleted.size() != said.deleted.size()) faults.push_back("un évènement supprimé deux fois");
    std::set<std::string> expected(said.added.begin(), said.added.end());
    for (int k = 1; k <= kBase; ++k) {
        const std::string text = "base " + std::to_string(k);
        if (!deleted.count(text)) expected.insert(text);
    }
    for (const auto& text : expected) {
        if (have.count(text) != 1) {
            faults.push_back("« " + text + " » présent " + std::to_string(have.count(text)) +
                             " fois au lieu d'une");
        } else if (text.starts_with("base ") && (code[text] == "h") != (changed.count(text) > 0)) {
            faults.push_back("« " + text + " » a le code " + code[text] +
                             (changed.count(text) ? " alors qu'il a été modifié" :
                                                    " sans que personne ne l'ait modifié"));
        }
    }
    for (const auto& text : have) {
        if (!expected.count(text)) faults.push_back("« " + text + " » aurait dû disparaître");
    }
    if (!faults.empty()) {
        std::cerr << "ÉCHEC de la ronde " << round << " :\n";
        for (const auto& f : faults) std::cerr << "  " << f << "\n";
    }
    return faults.empty();
}

}  // namespace

int run_rounds(const Setup& s) {
    const fs::path folder = s.work / "partage";
    std::mt19937_64 rng(s.seed);
    const auto start = std::chrono::steady_clock::now(), end = start + s.budget;
    long rounds = 0, failed = 0;
    for (; rounds < s.rounds && std::chrono::steady_clock::now() < end; ++rounds) {
        if (!one_round(s, folder, rng, rounds)) ++failed;
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("rondes à deux éditeurs et un rappel : %ld, échouées : %ld ; durée : %lld s\n",
                rounds, failed, static_cast<long long>(took.count()));
    return failed == 0 ? 0 : 1;
}

}  // namespace torture
