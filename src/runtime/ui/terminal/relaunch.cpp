#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "runtime/system/child_posix.h"
#include "runtime/ui/terminal/terminal_session.h"
#include "runtime/ui/terminal/terminal_window_layer.h"

namespace rt::ui::terminal {

namespace {

// A copy started beside us would outlive our job and read the keyboard together with the shell.
// In our own place it keeps the terminal, the job and Ctrl+C, and no process is left behind.
class ReplacingStarter final : public system::ProgramStarter {
public:
    bool start(const std::filesystem::path& program,
               const std::filesystem::path& working_directory) override {
        if (!program.is_absolute() || ::access(program.c_str(), X_OK) != 0) return false;
        session::leave();
        std::cout.flush();
        std::fflush(nullptr);
        if (!working_directory.empty() && ::chdir(working_directory.c_str()) != 0) return false;
        // Nothing of ours may reach the new copy: a data file's descriptor would keep its
        // sharing locks alive in it.
        ::closefrom(STDERR_FILENO + 1);
        system::reset_signals_for_exec();
        const std::string path = program.string();
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        return false;
    }
};

}  // namespace

std::unique_ptr<system::ProgramStarter> make_relaunch_starter() {
    return std::make_unique<ReplacingStarter>();
}

}  // namespace rt::ui::terminal
