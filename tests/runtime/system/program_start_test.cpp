/*
 * Starts a real second process and judges it from outside, by the marker file it leaves in its
 * working folder. The helper is looked for beside the test program, so the tests that start it
 * depend on own_executable being right.
 */
#include "runtime/system/program_start.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "system_support.h"

namespace {

using rt::system::make_system_starter;
using rt::system::own_executable;

TEST(OwnExecutable, IsTheAbsolutePathOfThisTestProgram) {
    const auto self = own_executable();
    ASSERT_TRUE(self.is_absolute()) << self;
    EXPECT_TRUE(std::filesystem::is_regular_file(self)) << self;
    // The stem leaves out an .exe suffix, so one name fits both platforms.
    EXPECT_EQ(self.stem(), "test_runtime_system");
}

TEST(ProgramStarter, StartsTheProgramInTheGivenFolderWithNoArguments) {
    testsupport::TempDir dir;
    const auto helper = systemtest::marker_helper(own_executable());
    ASSERT_TRUE(std::filesystem::exists(helper)) << helper;

    auto starter = make_system_starter();
    ASSERT_TRUE(starter->start(helper, dir.path()));

    // Finding the file in dir proves the working folder; the wait ends after 20 seconds.
    const auto report = systemtest::wait_for_file(dir / "marker.txt");
    ASSERT_TRUE(report) << "the helper never wrote its marker";
    EXPECT_NE(report->find("args=0\n"), std::string::npos) << *report;
}

TEST(ProgramStarter, ReportsAProgramThatCannotBeStarted) {
    testsupport::TempDir dir;
    auto starter = make_system_starter();
    EXPECT_FALSE(starter->start(dir / "no-such-program.exe", dir.path()));
    // Never looked up anywhere: a bare name is refused.
    EXPECT_FALSE(starter->start("rt_system_marker", dir.path()));
    // The program exists this time, so only the missing folder can cause the refusal.
    const auto helper = systemtest::marker_helper(own_executable());
    EXPECT_FALSE(starter->start(helper, dir / "no-such-folder"));
}

}  // namespace
