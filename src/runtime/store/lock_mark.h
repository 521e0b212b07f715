#pragma once
// The plain kind's lock: a mark beside the data file ("<file>.lock") that outlives the process
// that made it, as an abandoned editor's lock must. It is created exclusively and names its holder
// (process id, host, a random token). No OS lock can do this, since the OS frees those when their
// process dies; a mark left behind is instead judged abandoned when neither it nor the data file
// changes for a while (take_over_when_still), unless its holder is a process of this machine that
// still runs: a living holder is never taken over, however slow.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/store/file_system.h"

namespace rt::store::lock_mark {

std::filesystem::path path_for(const std::filesystem::path& data_file);

// A fresh holder text for this process.
std::string make_content(FileSystem& fs);

// The mark's text, or nullopt when there is no mark.
Result<std::optional<std::string>> read(FileSystem& fs, const std::filesystem::path& data_file);
// The same for a mark file by its own path.
Result<std::optional<std::string>> read_at_path(FileSystem& fs, const std::filesystem::path& mark);

// Creates the mark holding `content`; AlreadyExists when someone holds it.
SysError take(FileSystem& fs, const std::filesystem::path& data_file, const std::string& content);

// Removes the mark if it still holds `content` (a mark taken over and made anew by another holder
// is not ours to remove). The mark is moved aside to a name of its own first
// ("<mark>.gone-PID-XXXXXXXX") and removed only if what was moved holds `content`; anything else
// is put back, so that a mark made anew at the last moment is never removed.
SysError release(FileSystem& fs, const std::filesystem::path& data_file,
                 const std::string& content);

// Removes a mark whose holder is known dead on this machine (the process it names, by pid and
// birth, has ended, or the machine has started again since), at once. True when no mark stands
// any more; false when the holder is alive or cannot be told (then stillness decides, below).
Result<bool> take_over_if_dead(FileSystem& fs, const std::filesystem::path& data_file);

// How long a mark must stay still before it counts as abandoned, and the bound on the whole wait.
struct Patience {
    std::chrono::seconds still_for{10};
    std::chrono::seconds at_most{30};
};

// Waits for a foreign mark to go, looking about once a second. Once the mark and the data file
// (and its journal) have stayed unchanged for `still_for`, the mark is removed as abandoned, but
// never while the process it names on this host runs (and started before the mark was made: a
// later one only has its id).
// Returns true when no mark stands any more, false when one still does after `at_most`.
Result<bool> take_over_when_still(FileSystem& fs, const std::filesystem::path& data_file,
                                  Patience patience);

}  // namespace rt::store::lock_mark
