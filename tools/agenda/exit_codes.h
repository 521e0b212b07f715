#pragma once
// What the editor's exit code tells a script.

namespace agenda {

enum ExitCode : int {
    kSuccess = 0,
    kRefused = 1,  // understood, but not done (file busy, record missing, text too long ...)
    kUsage = 2,    // the command line cannot be understood
};

}  // namespace agenda
