// Every way the real reminder ends without its windows says something: on standard error, where
// a start from a shell looks, and in the user's log, where a start at login can be read later.
// A reminder that ends without a word is a day lost.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/store_peer_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

testsupport::ChildOptions options(const fs::path& dir,
                                  const std::map<std::string, std::string>& env) {
    testsupport::ChildOptions o;
    o.working_dir = dir;
    for (const auto& [name, value] : testsupport::this_environment()) {
        if (name.rfind("RAPPELETTE_", 0) == 0) o.env[name] = "";  // removed
    }
    o.env["XDG_STATE_HOME"] = (dir / "état").string();
    for (const auto& [name, value] : env) o.env[name] = value;
    o.out = dir / ".stdout";
    o.err = dir / ".stderr";
    return o;
}

std::string log_of(const fs::path& dir) {
    return testsupport::read_whole_file(dir / "état" / "rappelette" / "ravelot.log");
}

const std::string kProgram = testsupport::built_program("src/ravelot").string();

TEST(RavelotWaysOut, NoScreenIsSaidOnStandardErrorAndInTheLog) {
    testsupport::TempDir dir;
    testsupport::ChildProcess child({kProgram},
                                    options(dir.path(), {{"RAPPELETTE_FENETRES", "qt"},
                                                         {"RAPPELETTE_ATTENTE_ECRAN", "0"},
                                                         {"DISPLAY", ""},
                                                         {"WAYLAND_DISPLAY", ""}}));
    const auto f = child.finish(60s);
    EXPECT_EQ(f.code, 1);
    EXPECT_NE(f.err.find("ravelot : aucun écran ne répond"), std::string::npos) << f.err;
    EXPECT_NE(log_of(dir.path()).find("aucun écran ne répond"), std::string::npos);
}

// A fault no code can catch: the process still says it ended before its day was told, then ends
// by the same signal.
TEST(RavelotWaysOut, ACrashIsSaidBeforeTheProcessEnds) {
    testsupport::TempDir dir, signals;
    {
        testsupport::ChildProcess first({kProgram},
                                        options(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}}));
        ASSERT_EQ(first.finish(60s).code, 0);
    }
    // A living holder of the settings' lock: the reminder waits on it, long enough to be hit.
    testsupport::StorePeer peer("lock", dir.path(), signals.path(), {"RAPPELS"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait_code("RAPPELS"), std::optional<int>(0));
    testsupport::ChildProcess child({kProgram},
                                    options(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}}));
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(child.running());
    ::kill(child.pid(), SIGSEGV);
    const auto f = child.finish(60s);
    EXPECT_EQ(f.signal, SIGSEGV);
    const std::string said = "ravelot : arrêt inattendu (une faute du programme)";
    EXPECT_NE(f.err.find(said), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("(signal " + std::to_string(SIGSEGV) + ")"), std::string::npos) << f.err;
    EXPECT_NE(log_of(dir.path()).find(said), std::string::npos) << log_of(dir.path());
}

}  // namespace
