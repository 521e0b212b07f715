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

}  // namespace agenda
