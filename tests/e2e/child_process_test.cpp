// ChildProcess, the tests' way of running a real second process, tried on this test program
// itself: started again with a filter that picks one of these tests, it plays the child that
// test asks for through a variable of its environment. The same runs on Linux and under Wine.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/system/program_start.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildOptions;
using testsupport::ChildProcess;

constexpr const char* kRole = "RAPPELETTE_TEST_CHILD";

// In the child, does what the parent asked and ends; in the parent, nothing.
void play_the_child_if_asked() {
    const char* role = std::getenv(kRole);
    if (role == nullptr) return;
    if (std::string(role) == "wait") std::this_thread::sleep_for(60s);  // killed long before
    std::exit(std::string(role) == "exit 3" ? 3 : 0);
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

class ChildProcessOnItself : public ::testing::Test {
protected:
    void SetUp() override { play_the_child_if_asked(); }

    // This test program again, running only the current test, in `role`.
    void start_as(const std::string& role) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        ChildOptions o;
        o.env[kRole] = role;
        ASSERT_TRUE(child_.start(
            {rt::system::own_executable().string(),
             std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
            o));
    }

    ChildProcess child_;
};

TEST_F(ChildProcessOnItself, RunsInItsFolderWithItsEnvironmentAndWritesToItsFiles) {
    testsupport::TempDir dir;
    ChildOptions o;
    o.working_dir = dir.path();
    o.env["GTEST_FILTER"] = "ChildProcessOnItself.Kill*";  // read by the child's test framework
    o.out = dir / "out.txt";
    o.err = dir / "err.txt";
    // The listing is written to a file named relative to the child's own folder.
    ASSERT_TRUE(child_.start({rt::system::own_executable().string(), "--gtest_list_tests",
                              "--gtest_output=xml:listed.xml"},
                             o));
    auto f = child_.finish(60s);
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_FALSE(f.killed);
    EXPECT_TRUE(contains(f.out, "KillEndsAChildThatWouldNotEndByItself")) << f.out;
    EXPECT_FALSE(contains(f.out, "RunsInItsFolder")) << f.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "listed.xml"));
}

TEST_F(ChildProcessOnItself, GivesTheExitCodeOfAChildThatEndsByItself) {
    start_as("exit 3");
    ASSERT_TRUE(child_.wait_exit(60s));
    EXPECT_EQ(child_.exit_code(), 3);
    EXPECT_EQ(child_.signal(), 0);
    EXPECT_FALSE(child_.killed());
}

TEST_F(ChildProcessOnItself, KillEndsAChildThatWouldNotEndByItself) {
    start_as("wait");
    EXPECT_TRUE(child_.running());
    child_.kill();
    EXPECT_FALSE(child_.running());
    EXPECT_TRUE(child_.killed());
    EXPECT_EQ(child_.exit_code(), std::nullopt);
    auto f = child_.finish(1s);
    EXPECT_TRUE(f.killed);
    EXPECT_EQ(f.code, -1);
}

TEST_F(ChildProcessOnItself, AProgramThatIsNotThereIsNotStarted) {
    testsupport::TempDir dir;
    EXPECT_FALSE(child_.start({(dir / "absent").string()}));
    EXPECT_FALSE(child_.started());
    EXPECT_FALSE(child_.running());
    EXPECT_EQ(child_.finish(1s).code, -1);
}

}  // namespace
