#pragma once
// The process edge: the command line as UTF-8, and a console that shows UTF-8.

#include <string>
#include <vector>

namespace agenda {

// The arguments after the program name, in UTF-8. On Windows they are taken from the UTF-16
// command line, since argv holds them in the ANSI code page (and loses what it cannot hold).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Makes the console show the UTF-8 the editor writes (Windows); nothing to do elsewhere.
void prepare_console();

}  // namespace agenda
