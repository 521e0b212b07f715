/*
 * Passes the arguments through unchanged and leaves the console alone; only the desktop test does
 * real work, from standard input and the environment.
 */
#include <unistd.h>

#include <cstdlib>

#include "console.h"

namespace agenda {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

void binary_standard_output() {}

void leave_own_console() {}

bool started_from_the_desktop() {
    if (::isatty(STDIN_FILENO)) return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        // A variable set to an empty string counts as no display.
        if (v != nullptr && *v != '\0') return true;
    }
    return false;
}

}  // namespace agenda
