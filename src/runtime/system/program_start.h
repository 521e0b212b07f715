#pragma once
// Starting a program: shown normally, not waited for.

#include <filesystem>
#include <memory>

namespace rt::system {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `program` (an absolute path) with no arguments in `working_directory`, detached.
    // Returns false when it could not be started; nothing is reported to the user.
    virtual bool start(const std::filesystem::path& program,
                       const std::filesystem::path& working_directory) = 0;
};

std::unique_ptr<ProgramStarter> make_system_starter();

// The absolute path of the running executable (never found by a search of PATH).
std::filesystem::path own_executable();

}  // namespace rt::system
