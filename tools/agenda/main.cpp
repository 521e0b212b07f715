// rappelette-agenda: the editor of Rappelette's agenda and settings.

#include <cstdlib>
#include <iostream>

#include "commands/commands.h"
#include "console.h"

int main(int argc, char** argv) {
    // Given back to the shell on the way out, after everything has been written.
    agenda::Utf8Console console;
    agenda::binary_standard_output();
    auto args = agenda::command_line_arguments(argc, argv);
    // No command but perhaps the folder: from a menu or a double click, the window.
    const bool folder_only = args.empty() || (args.size() == 2 && args[0] == "--dossier") ||
                             (args.size() == 1 && args[0].rfind("--dossier=", 0) == 0);
    if (folder_only && agenda::started_from_the_desktop()) args.push_back("fenetre");
    agenda::Environment env;
    if (const char* clock = std::getenv("RAPPELETTE_HORLOGE")) env.clock = clock;
    int code = agenda::run(args, std::cout, std::cerr, env);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
