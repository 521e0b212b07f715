#pragma once
// The runtime of this platform, and the starts of programs that wait for the end of the run.
//
// RAPPELETTE_FENETRES picks the window backend by name among the screens of this build
// (runtime/screens.h); "journal" (docs/formats/journal.md) only when it is asked for by name.
// A fresh copy of the program asked for during the run is started only by
// run_deferred_starts(), once this process has let go of its files, so that the new copy never
// meets this one's sharing. The halt ends the process without reaching it: nothing is started.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/runtime.h"

namespace rt {

namespace ui::journal {
struct Session;
}

// `directory` is where the store keeps the files. Null when no screen answers, even after a
// bounded wait for the display (RAPPELETTE_ATTENTE_ECRAN): the reason is in the user's log
// (runtime/system/user_log.h). The journal is made only when RAPPELETTE_FENETRES asks for it.
std::unique_ptr<Runtime> make_platform_runtime(const std::filesystem::path& directory);

// The runtime of a real screen: the window layer given, the local clock, the system's sound, and
// program starts made for real once the run is over.
std::unique_ptr<Runtime> make_screen_runtime(const std::filesystem::path& directory,
                                             std::unique_ptr<ui::WindowLayer> screen);

// Starts what the run asked for, in order, each once; then notes the end of the run in the
// journal. main() calls it last, after the files are released.
void run_deferred_starts();

// Takes the start requests of the run and keeps them for run_deferred_starts().
class DeferredStarter final : public system::ProgramStarter {
public:
    // `real` starts the programs (null: they are only recorded); `session` (may be null) gets a
    // journal line for every request and every start.
    DeferredStarter(std::unique_ptr<system::ProgramStarter> real,
                    std::shared_ptr<ui::journal::Session> session, int generations_left = 0);
    bool start(const std::filesystem::path& program,
               const std::filesystem::path& working_directory) override;
    // The requests not yet started.
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& pending() const {
        return pending_;
    }
    void run();

private:
    std::unique_ptr<system::ProgramStarter> real_;
    std::shared_ptr<ui::journal::Session> session_;
    int generations_left_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pending_;
};

// Sets a variable of this process's environment (inherited by the programs it starts).
void set_environment_variable(const char* name, const std::string& value);

}  // namespace rt
