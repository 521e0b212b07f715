// rappelette-agenda: the editor of Rappelette's agenda and settings.

#include <cstdlib>
#include <iostream>

#include "commands.h"
#include "console.h"

int main(int argc, char** argv) {
    agenda::prepare_console();
    auto args = agenda::command_line_arguments(argc, argv);
    int code = agenda::run(args, std::cout, std::cerr, std::getenv("RAPPELETTE_HORLOGE"));
    std::cout.flush();
    return code;
}
