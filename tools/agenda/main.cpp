// rappelette-agenda: the editor of Rappelette's agenda and settings.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "commands/commands.h"
#include "console.h"
#include "exit_codes.h"
#include "files/file_io.h"

int main(int argc, char** argv) {
    // Given back to the shell on the way out, after everything has been written.
    agenda::Utf8Console console;
    agenda::binary_standard_output();
    auto args = agenda::command_line_arguments(argc, argv);
    // No command but perhaps the folder: from a menu or a double click, the window.
    const auto folder_only = [](const std::vector<std::string>& a, std::size_t n) {
        return n == 0 || (n == 2 && a[0] == "--dossier") ||
               (n == 1 && a[0].rfind("--dossier=", 0) == 0);
    };
    const bool from_desktop = agenda::started_from_the_desktop();
    if (from_desktop && folder_only(args, args.size())) args.push_back("fenetre");
    // The window alone from a shortcut: the console made for it would only stand beside it in
    // the task bar, empty, until the window closes (the window tells the user in its boxes).
    if (from_desktop && !args.empty() && args.back() == "fenetre" &&
        folder_only(args, args.size() - 1)) {
        agenda::leave_own_console();
    }
    agenda::Environment env;
    if (const char* clock = std::getenv("RAPPELETTE_HORLOGE")) env.clock = clock;
    int code = agenda::run(args, std::cout, std::cerr, env);
    // A listing or an export that did not reach its file (a full disk, a closed pipe) is no
    // success: every write of standard output, and its close, must have worked.
    errno = 0;
    std::cout.flush();
    const bool written = static_cast<bool>(std::cout);
    const int flush_error = errno;
    bool closed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
#ifndef _WIN32
    // The descriptor is closed, not the stream (which the library still flushes at exit, with
    // nothing left in it): a file system that writes late says so at the close.
    if (closed) closed = ::close(STDOUT_FILENO) == 0 || errno == EBADF;
#endif
    const int error = flush_error != 0 ? flush_error : errno;
    if (!written || !closed) {
        std::cerr << "rappelette-agenda : erreur : la sortie n'a pas pu être écrite en entier ("
                  << agenda::errno_text(error != 0 ? error : EIO) << ").\n";
        if (code == agenda::kSuccess) code = agenda::kRefused;
    }
    std::cerr.flush();
    return code;
}
