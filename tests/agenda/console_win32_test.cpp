// The console's code page belongs to the user's shell: the editor sets UTF-8 for its own output
// and gives the old one back, however it ends.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "console.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace agenda {
namespace {

using namespace std::chrono_literals;

constexpr UINT kShellCodePage = 850;  // the OEM code page of a French console

class ConsoleCodePage : public ::testing::Test {
protected:
    void SetUp() override {
        // A test run with its output in files has no console: it makes one, as a shell has.
        if (GetConsoleOutputCP() == 0 && AllocConsole()) allocated_ = true;
        before_ = GetConsoleOutputCP();
        if (before_ == 0 || !SetConsoleOutputCP(kShellCodePage) ||
            GetConsoleOutputCP() != kShellCodePage) {
            GTEST_SKIP() << "this process has no console whose code page can be set (code page "
                         << before_ << ", error " << GetLastError() << ")";
        }
    }
    void TearDown() override {
        if (before_ != 0) SetConsoleOutputCP(before_);
        if (allocated_) FreeConsole();
    }
    UINT before_ = 0;
    bool allocated_ = false;
};

TEST_F(ConsoleCodePage, IsUtf8WhileTheEditorRunsAndComesBackAfter) {
    {
        Utf8Console console;
        EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    }
    EXPECT_EQ(GetConsoleOutputCP(), kShellCodePage);
}

// The real program, which shares this process's console, on a success, a refusal and a usage
// error: each way out gives the code page back.
TEST_F(ConsoleCodePage, TheEditorGivesItBackOnEveryWayOut) {
    const auto editor = testsupport::built_program("src/rappelette-agenda");
    if (!std::filesystem::exists(editor)) GTEST_SKIP() << editor << " is not built";
    testsupport::TempDir dir;
    for (const auto& [args, code] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--version"}, 0},
             {{"--dossier", (dir / "absent").string(), "lister"}, 1},
             {{"commande-inconnue"}, 2}}) {
        std::vector<std::string> argv{editor.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::ChildOptions o;
        o.out = dir / "out";
        o.err = dir / "err";
        testsupport::ChildProcess child(argv, o);
        auto f = child.finish(60s);
        EXPECT_EQ(f.code, code) << args[0] << f.err;
        EXPECT_EQ(GetConsoleOutputCP(), kShellCodePage) << args[0];
    }
}

}  // namespace
}  // namespace agenda
