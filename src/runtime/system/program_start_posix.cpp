#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "runtime/system/child_posix.h"
#include "runtime/system/program_start.h"

namespace rt::system {

namespace {

// Descriptor 3 of the new program's parent carries an exec failure back; it closes on exec.
constexpr int kReportFd = 3;

[[noreturn]] void fail(int report_fd) {
    const int e = errno;
    (void)!::write(report_fd, &e, sizeof e);
    ::_exit(127);
}

// Runs in the grandchild, after fork: only async-signal-safe calls from here on.
[[noreturn]] void become(const char* program, const char* directory, int report_fd) {
    // Nothing this process holds open may reach the new program: an inherited descriptor of a
    // data file would keep its sharing locks alive in the new copy.
    if (report_fd != kReportFd) {
        if (::dup3(report_fd, kReportFd, O_CLOEXEC) < 0) fail(report_fd);
        report_fd = kReportFd;
    }
    ::closefrom(kReportFd + 1);

    reset_signals_for_exec();

    if (directory[0] != '\0' && ::chdir(directory) != 0) fail(report_fd);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    ::execv(program, argv);
    fail(report_fd);
}

class SystemStarter final : public ProgramStarter {
  public:
    bool start(const std::filesystem::path& program,
               const std::filesystem::path& working_directory) override {
        if (!program.is_absolute()) return false;
        const std::string path = program.string();
        const std::string directory = working_directory.string();

        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) return false;

        // Two forks: the middle process ends at once and is reaped here, so the new program
        // belongs to no one and never lingers as our zombie. It gets a session of its own so
        // that closing our terminal does not end it.
        const pid_t middle = ::fork();
        if (middle < 0) {
            ::close(report[0]);
            ::close(report[1]);
            return false;
        }
        if (middle == 0) {
            ::close(report[0]);
            ::setsid();
            const pid_t child = ::fork();
            if (child < 0) fail(report[1]);
            if (child == 0) become(path.c_str(), directory.c_str(), report[1]);
            ::_exit(0);
        }

        ::close(report[1]);
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        // End of file once the program is running (the pipe closes on exec); an errno otherwise.
        int child_errno = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &child_errno, sizeof child_errno);
        } while (n < 0 && errno == EINTR);
        ::close(report[0]);
        return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

}  // namespace

std::unique_ptr<ProgramStarter> make_system_starter() { return std::make_unique<SystemStarter>(); }

std::filesystem::path own_executable() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // A program file replaced while it runs (an update) shows as "path (deleted)"; the file now
    // at that path is the one a relaunch should start.
    const std::string deleted = " (deleted)";
    const std::string s = p.string();
    if (s.size() > deleted.size() &&
        s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0) {
        std::filesystem::path stripped = s.substr(0, s.size() - deleted.size());
        if (std::filesystem::exists(stripped, ec)) return stripped;
    }
    return p;
}

}  // namespace rt::system
