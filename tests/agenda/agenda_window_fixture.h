#pragma once
// The agenda window through the real editor on the journal screen, in a temporary folder of its
// own: scripts drive each gesture, the command line reads the agenda back.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/journal_json.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace agenda_window_test {

using namespace std::chrono_literals;
using testsupport::read_whole_file;

inline bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

class AgendaWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(agenda_);
        std::filesystem::create_directories(scratch_);
    }
    // The editor on the agenda of `folder` (empty: the window's own agenda).
    testsupport::Finished editor(std::vector<std::string> args, const std::string& script = "",
                                 const std::filesystem::path& folder = {}) {
        args.insert(args.begin(), {testsupport::built_program("src/rappelette-agenda").string(),
                                   "--dossier", (folder.empty() ? agenda_ : folder).string()});
        std::ofstream(scratch_ / "script", std::ios::binary) << script;
        testsupport::ChildOptions o;
        o.working_dir = agenda_;
        o.env = {{"XDG_CONFIG_HOME", (root_ / "config").string()},
                 {"XDG_DATA_HOME", (root_ / "data").string()},
                 {"RAPPELETTE_HORLOGE", "2025-02-05T10:00:00"},
                 {"RAPPELETTE_FENETRES", "journal"},
                 {"RAPPELETTE_ACTIONS", (scratch_ / "script").string()},
                 {"RAPPELETTE_JOURNAL", journal_.string()}};
        o.out = scratch_ / "out";
        o.err = scratch_ / "err";
        std::filesystem::remove(journal_);
        testsupport::ChildProcess c(args, o);
        return c.finish(60s);
    }
    // The window run on `script`; the texts of its boxes.
    std::vector<std::string> window(const std::string& script) {
        auto f = editor({"fenetre"}, script);
        EXPECT_EQ(f.code, 0) << f.err;
        std::vector<std::string> boxes;
        entries_ = testsupport::parse_journal(read_whole_file(journal_));
        for (const auto& e : entries_) {
            if (e.type() == "box") boxes.push_back(e.str("text"));
            if (e.type() == "list") last_list_ = e;
        }
        return boxes;
    }
    std::string listed() { return editor({"lister"}).out; }

    testsupport::TempDir root_;
    std::filesystem::path agenda_ = root_ / "agenda";
    std::filesystem::path scratch_ = root_ / "scratch";
    std::filesystem::path journal_ = scratch_ / "journal.jsonl";
    testsupport::Entry last_list_;
    std::vector<testsupport::Entry> entries_;  // the journal of the last window
};

}  // namespace agenda_window_test
