// Two writers of one agenda at once, as real processes: a change or a deletion lands on the event
// that was read, or is refused and changes nothing; no event is ever lost or doubled.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

namespace agendatest {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::Finished;
using testsupport::read_whole_file;

std::filesystem::path editor_binary() {
    return testsupport::built_program("src/rappelette-agenda");
}
std::filesystem::path peer_binary() {
    return testsupport::built_program("tests/agenda/agenda_peer");
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

class ConcurrentEditors : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(editor_binary())) {
            GTEST_SKIP() << "rappelette-agenda is not built yet (" << editor_binary() << ")";
        }
        std::filesystem::create_directories(agenda_);
        std::filesystem::create_directories(scratch_);
    }

    testsupport::ChildOptions options() {
        testsupport::ChildOptions o;
        o.working_dir = agenda_;
        o.env = {{"RAPPELETTE_HORLOGE", "2025-02-05T10:00:00"}};
        const std::string tag = std::to_string(runs_++);
        o.out = scratch_ / ("out-" + tag);
        o.err = scratch_ / ("err-" + tag);
        return o;
    }
    Finished editor(std::vector<std::string> args) {
        args.insert(args.begin(), editor_binary().string());
        ChildProcess c(args, options());
        return c.finish(60s);
    }
    // "Évènement 0" .. "Évènement count-1", in this record order.
    void fill(int count) {
        {
            std::ofstream csv(scratch_ / "agenda.csv", std::ios::binary);
            for (int i = 0; i < count; ++i) csv << "01/01/2025;u;Évènement " << i << "\n";
        }
        auto imp = editor({"importer", (scratch_ / "agenda.csv").string()});
        ASSERT_EQ(imp.code, 0) << imp.err;
    }
    // The texts of the agenda in record order, with their codes.
    std::vector<std::pair<std::string, std::string>> listed() {
        const auto csv = scratch_ / ("export-" + std::to_string(runs_) + ".csv");
        auto l = editor({"exporter", csv.string()});
        EXPECT_EQ(l.code, 0) << l.err;
        std::vector<std::pair<std::string, std::string>> out;
        std::istringstream in(read_whole_file(csv));
        std::string line;
        std::getline(in, line);  // heading
        while (std::getline(in, line)) {
            if (line.ends_with('\r')) line.pop_back();
            auto a = line.find(';'), b = line.find(';', a + 1);
            out.emplace_back(line.substr(b + 1), line.substr(a + 1, b - a - 1));
        }
        return out;
    }

    testsupport::TempDir root_;
    std::filesystem::path agenda_ = root_ / "agenda";
    std::filesystem::path scratch_ = root_ / "scratch";
    int runs_ = 0;
};

// A writer that read record 3 and writes it back after the editor erased record 1 (or changed
// record 3) meanwhile must be refused: its record now stands under another number, or is
// another. Before, its write landed on the next event, which was lost, and the one it had read
// came out twice.
TEST_F(ConcurrentEditors, AWriteAfterAnotherProcessMovedOrChangedTheRecordIsRefused) {
    for (const auto& meanwhile : {std::vector<std::string>{"supprimer", "1"},
                                  {"modifier", "3", "--texte", "Changé par l'éditeur"}}) {
        std::filesystem::remove_all(agenda_);
        std::filesystem::create_directories(agenda_);
        fill(5);
        const auto before = listed();
        auto ready = scratch_ / ("ready-" + meanwhile[0]),
             stop = scratch_ / ("stop-" + meanwhile[0]);
        ChildProcess peer({peer_binary().string(), agenda_.string(), "EPHEMERI", "42", "0",
                           ready.string(), stop.string(), "put:3"},
                          options());
        ASSERT_TRUE(peer.started());
        for (auto end = std::chrono::steady_clock::now() + 30s;
             !std::filesystem::exists(ready) && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(read_whole_file(ready), "0\n") << "the peer could not read record 3";

        auto w = editor(meanwhile);
        ASSERT_EQ(w.code, 0) << w.err;
        const auto after_editor = listed();

        std::ofstream(stop) << "stop\n";
        auto f = peer.finish(30s);
        EXPECT_EQ(f.code, 0);
        auto put_code = ready;
        put_code += ".put";
        EXPECT_EQ(read_whole_file(put_code), "89\n") << meanwhile[0];
        EXPECT_EQ(listed(), after_editor) << meanwhile[0];
        EXPECT_EQ(after_editor.size(), meanwhile[0] == "supprimer" ? 4u : 5u);
        EXPECT_NE(after_editor, before);
    }
}

// The loop of the fault as it was found: deletions of the first event against changes of an
// event further on. Every deletion takes the first event, every change sets a code; so the
// agenda must end as the last events, in order, each once.
TEST_F(ConcurrentEditors, DeletionsAgainstChangesKeepExactlyTheExpectedEvents) {
    const int events = 120, deletions = 40;
    fill(events);
    const std::string bin = editor_binary().string();
    auto done = scratch_ / "deletions-done";
    // Each side starts the real editor again and again; a refusal is allowed, a wrong result not.
    std::string a = "i=0; while [ $i -lt " + std::to_string(deletions) + " ]; do '" + bin +
                    "' supprimer 1 || echo REFUS >&2; i=$((i+1)); done; : > '" + done.string() +
                    "'";
    std::string b = "i=0; while [ ! -e '" + done.string() + "' ] && [ $i -lt 2000 ]; do '" + bin +
                    "' modifier 60 --code h || echo REFUS >&2; i=$((i+1)); done";
    ChildProcess deleter({"/bin/sh", "-c", a}, options());
    ChildProcess changer({"/bin/sh", "-c", b}, options());
    auto fa = deleter.finish(240s);
    auto fb = changer.finish(240s);
    ASSERT_EQ(fa.code, 0) << fa.err;
    ASSERT_EQ(fb.code, 0) << fb.err;

    std::size_t deleted = 0, pos = 0;
    // As written to the terminal: no-break spaces before the colon and after "n°".
    while ((pos = fa.err.find("supprimé\u00A0: n°\u00A01,", pos)) != std::string::npos) {
        ++deleted, ++pos;
    }
    // A refusal says why, in French, and tells the user what to do.
    for (const std::string* err : {&fa.err, &fb.err}) {
        std::istringstream in(*err);
        for (std::string line; std::getline(in, line);) {
            if (line == "REFUS" || !contains(line, "erreur")) continue;
            EXPECT_TRUE(contains(line,
                                 "un autre programme a changé l'agenda pendant cette "
                                 "commande") ||
                        contains(line, "réessayez"))
                << line;
        }
    }
    const auto now = listed();
    ASSERT_EQ(now.size(), events - deleted) << fa.err;
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].first, "Évènement " + std::to_string(deleted + i));
        EXPECT_TRUE(now[i].second == "u" || now[i].second == "h") << now[i].second;
    }
}

}  // namespace
}  // namespace agendatest
