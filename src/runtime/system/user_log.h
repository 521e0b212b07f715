#pragma once
// What the program has to tell its user when it has no screen to say it on: a line in the user's
// own log, and a desktop notification where one can be sent.
//
// The log is $XDG_STATE_HOME/rappelette/ravelot.log (~/.local/state/rappelette/ravelot.log by
// default) on Linux, %LOCALAPPDATA%\Rappelette\ravelot.log on Windows. Lines are UTF-8, each
// begun by the local date and time.

#include <filesystem>
#include <string_view>

namespace rt::system {

// The log's path, or empty when neither the variables nor a home folder give one.
std::filesystem::path user_log_path();

// Appends `text_utf8` as one line (a line break in it is turned into a blank). Gives false when
// the log cannot be written; nothing else is reported.
bool write_user_log(std::string_view text_utf8);

// The same line in the log and on standard error: for a way out of the program that no screen
// shows (started from a shell, the error stream is where its user looks). Gives what the log gave.
bool say_on_the_way_out(std::string_view text_utf8);

// From now on a crash of the process (a fault that no code of ours can catch) first writes
// `text_utf8` and the signal's number to standard error and to the log, as far as a crashing
// process can. POSIX; elsewhere nothing is installed.
void note_crashes(std::string_view text_utf8);

// Asks the desktop's notification service to show `title` and `body` (UTF-8), without waiting
// for it. Gives false when none can be asked here (no session bus, no notify-send).
bool send_desktop_notification(std::string_view title, std::string_view body);

}  // namespace rt::system
