#pragma once
// One reminder per agenda folder. The copy that runs holds an operating-system lock on a small
// file beside the agenda (ravelot.lock); a copy that starts while it is held asks the running one
// to make way (a second lock on the same file) and waits for it. Both locks belong to their
// process and end with it, however it ends: nothing is ever left to judge stale.
//
// The byte ranges of ravelot.lock:
//   0   held by the copy that runs, from its start until it lets go of its files
//   1   held by a copy that waits to take over, until it holds byte 0

#include <chrono>
#include <filesystem>
#include <memory>

namespace rt::system {

class SingleCopy {
public:
    virtual ~SingleCopy() = default;
    // Whether another copy is waiting to take over (asked again at each call).
    virtual bool asked_to_make_way() = 0;
};

enum class TakeOver {
    Taken,       // this copy is now the one that runs
    OtherStays,  // the running copy did not make way within the patience given
    NoLockHere,  // the folder holds no lock file (read-only, say): no copy is kept out
};

// Becomes the one copy that runs on `folder`, asking a running one to make way and waiting up
// to `patience` for it. `copy` is set when Taken.
TakeOver take_over_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience,
                          std::unique_ptr<SingleCopy>& copy);

// The name of the lock file, in the agenda's folder.
inline constexpr const char* kSingleCopyFile = "ravelot.lock";

// The platform's part: a file with two byte locks, each taken without waiting.
class ByteLocks {
public:
    virtual ~ByteLocks() = default;
    virtual bool try_lock(int byte) = 0;
    virtual void unlock(int byte) = 0;
};
// Null when the file can be neither opened nor made.
std::unique_ptr<ByteLocks> open_byte_locks(const std::filesystem::path& file);

}  // namespace rt::system
