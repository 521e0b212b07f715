#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "runtime/system/program_start.h"
#include "support/temp_dir.h"
#include "system_support.h"

namespace {

using rt::system::make_system_starter;
using rt::system::own_executable;

TEST(ProgramStarterPosix, TheNewProgramIsDetachedAndInheritsNoOpenFile) {
    testsupport::TempDir dir;
    // Opened without close-on-exec, as a careless data file would be.
    const int held = ::open((dir / "held").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(held, 3);

    auto starter = make_system_starter();
    ASSERT_TRUE(starter->start(systemtest::marker_helper(own_executable()), dir.path()));
    ::close(held);

    // Nothing to reap: the program belongs to no one here.
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    const auto report = systemtest::wait_for_file(dir / "marker.txt");
    ASSERT_TRUE(report);
    // A session of its own: closing our terminal does not end it.
    EXPECT_EQ(report->find("session=" + std::to_string(::getsid(0)) + "\n"), std::string::npos)
        << *report;
    EXPECT_NE(report->find("session="), std::string::npos) << *report;
    // Only the standard descriptors (whichever of them this test run has) reach it.
    const auto at = report->find("fds=");
    ASSERT_NE(at, std::string::npos);
    std::istringstream fds(report->substr(at + 4, report->find('\n', at) - at - 4));
    for (int fd; fds >> fd;) EXPECT_LT(fd, 3) << *report;
}

TEST(ProgramStarterPosix, AFileThatIsNotExecutableIsNotStarted) {
    testsupport::TempDir dir;
    const auto file = dir / "not-a-program";
    std::ofstream(file) << "#!/bin/sh\ntouch started\n";
    ::chmod(file.c_str(), 0600);
    auto starter = make_system_starter();
    EXPECT_FALSE(starter->start(file, dir.path()));
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace
