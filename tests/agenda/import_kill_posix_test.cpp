// An import larger than the editor's lots, killed at many moments by a real SIGKILL: the agenda
// then holds the events it had, or those and every imported one, never a part of the import.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

namespace agendatest {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using Clock = std::chrono::steady_clock;

constexpr int kBefore = 3;
// More than 65 536: the size of the lots an earlier editor landed one by one.
constexpr int kImported = 70000;

std::filesystem::path editor_binary() {
    return testsupport::built_program("src/rappelette-agenda");
}

// The record count of the agenda's fixed header as the file shows it now (nullopt: no header).
std::optional<std::uint32_t> header_count(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return std::nullopt;
    return std::uint32_t{b[20]} | std::uint32_t{b[21]} << 8 | std::uint32_t{b[22]} << 16 |
           std::uint32_t{b[23]} << 24;
}

class ImportKill : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(editor_binary())) {
            GTEST_SKIP() << "rappelette-agenda is not built yet (" << editor_binary() << ")";
        }
        std::filesystem::create_directories(scratch_);
        std::ofstream csv(big_, std::ios::binary);
        csv << "date;code;texte\n";
        for (int i = 0; i < kImported; ++i) {
            csv << (1 + i % 28) << "/" << (1 + i % 12) << "/" << (2000 + i % 30) << ";u;import "
                << i << "\n";
        }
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
    testsupport::Finished editor(std::vector<std::string> args) {
        args.insert(args.begin(), editor_binary().string());
        ChildProcess c(args, options());
        return c.finish(120s);
    }
    void fresh_agenda() {
        std::filesystem::remove_all(agenda_);
        std::filesystem::create_directories(agenda_);
        for (int i = 0; i < kBefore; ++i) {
            auto a = editor({"ajouter", "14/07/2025", "a", "avant " + std::to_string(i)});
            ASSERT_EQ(a.code, 0) << a.err;
        }
    }
    // What `verifier` counts once it has opened the agenda (and so rolled back a cut change),
    // and whether it found the agenda sound.
    std::pair<int, bool> verified() {
        auto v = editor({"verifier"});
        const std::string text = v.out + v.err;
        const auto at = text.find("en bon état");
        const auto digits = text.find_first_of("0123456789", at);
        if (at == std::string::npos || digits == std::string::npos) {
            ADD_FAILURE() << "verifier : " << text;
            return {-1, false};
        }
        return {std::stoi(text.substr(digits)), v.code == 0};
    }
    std::vector<std::string> side_files() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(agenda_)) {
            const std::string n = e.path().filename().string();
            if (n.find(".staged-") != std::string::npos || n.find(".damaged-") != std::string::npos)
                out.push_back(n);
        }
        return out;
    }

    testsupport::TempDir root_;
    std::filesystem::path agenda_ = root_ / "agenda";
    std::filesystem::path scratch_ = root_ / "scratch";
    std::filesystem::path big_ = scratch_ / "big.csv";
    int runs_ = 0;
};

// Each kill is set off by what the file shows (the journal appearing, the header's count moving:
// the moments a lot landed before) or by a share of the time a whole import takes.
TEST_F(ImportKill, AKilledImportLeavesTheOldAgendaOrTheWholeImport) {
    fresh_agenda();
    const auto started = Clock::now();
    auto whole = editor({"importer", big_.string()});
    const auto took = Clock::now() - started;
    ASSERT_EQ(whole.code, 0) << whole.err;
    ASSERT_EQ(verified(), std::make_pair(kBefore + kImported, true));

    struct Moment {
        const char* name;
        bool on_journal = false;
        bool on_count = false;
        double share = 0;
    };
    const Moment moments[] = {
        {"journal", true, false, 0},  {"compte", false, true, 0},   {"50 %", false, false, 0.50},
        {"90 %", false, false, 0.90}, {"97 %", false, false, 0.97},
    };
    bool imported_again = false;
    const auto file = agenda_ / "EPHEMERI.rpl";
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        fresh_agenda();
        ChildProcess imp({editor_binary().string(), "importer", big_.string()}, options());
        ASSERT_TRUE(imp.started());
        const auto from = Clock::now();
        const auto deadline = from + std::chrono::duration_cast<Clock::duration>(took * m.share);
        while (imp.running()) {
            if (m.on_journal && std::filesystem::exists(agenda_ / "EPHEMERI.rpl.journal")) break;
            if (m.on_count && header_count(file).value_or(kBefore) != kBefore) break;
            if (!m.on_journal && !m.on_count && Clock::now() >= deadline) break;
            std::this_thread::sleep_for(1ms);
        }
        imp.kill();
        const auto [count, sound] = verified();
        EXPECT_TRUE(count == kBefore || count == kBefore + kImported)
            << count << " évènements après le kill";
        EXPECT_TRUE(sound);
        EXPECT_EQ(side_files(), std::vector<std::string>{});
        if (count == kBefore && !imported_again) {
            // Imported again, it lands whole.
            imported_again = true;
            auto again = editor({"importer", big_.string()});
            ASSERT_EQ(again.code, 0) << again.err;
            EXPECT_EQ(verified(), std::make_pair(kBefore + kImported, true));
        }
    }
}

}  // namespace
}  // namespace agendatest
