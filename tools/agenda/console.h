#pragma once
// The process edge: the command line as UTF-8, and a console that shows UTF-8.

#include <string>
#include <vector>

namespace agenda {

// The arguments after the program name, in UTF-8. On Windows they are taken from the UTF-16
// command line, since argv holds them in the ANSI code page (and loses what it cannot hold).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// While alive, the console shows the UTF-8 the editor writes (Windows; nothing to do elsewhere).
// The console belongs to the user's shell, which goes on after the editor: the code page it had
// comes back when this ends, whichever way the editor returns.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    [[maybe_unused]] unsigned previous_output_ = 0;  // 0: nothing to give back (Windows only)
};

// Whether the editor was started from a desktop rather than typed in a terminal: no terminal on
// its standard input and a display to open windows on (Linux), or a console made for it alone
// (Windows: a shortcut or a double click). Started so without a command, it opens its window.
bool started_from_the_desktop();

// Lets go of a console made for the editor alone, whose window then closes (Windows; nothing
// to do elsewhere). Standard output and error then lead nowhere.
void leave_own_console();

// Standard output in binary mode: exports carry their own CRLF line ends (Windows).
void binary_standard_output();

}  // namespace agenda
