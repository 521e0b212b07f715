#pragma once
// Writes that survive being cut anywhere: a rollback journal beside the data file.
//
// Before a record file is changed in place, the bytes about to be overwritten (and the old size)
// go to "<file>.journal", which is made durable first. The change is then written and made durable,
// and the journal removed: its removal is the commit. A journal found later means the change may
// be half done, so its before-images are put back. The data file is never renamed or replaced, so
// the sharing and gate locks held on it by other opens stay valid throughout.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "runtime/store/file_system.h"

namespace rt::store::journal {

struct Write {
    std::uint64_t offset = 0;
    std::vector<std::byte> bytes;
};

struct Change {
    std::vector<Write> writes;
    std::uint64_t new_size = 0;
    // The header generations before and after: a journal whose file shows neither is stale
    // (left over from a change that did commit) and is thrown away instead of rolled back.
    std::uint32_t generation_before = 0;
    std::uint32_t generation_after = 0;
};

std::filesystem::path path_for(const std::filesystem::path& data_file);

// Applies `change` to `data` (open for reading and writing, its gate held exclusively). On any
// failure the old contents are put back before returning, or failing that left to recover().
SysError commit(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
                const Change& change);

// A change too large to be held (records appended a lot at a time): its journal is written and
// made durable first, then the caller writes the file as it goes. Every byte the change will
// overwrite must lie in `keep` (ranges of the old file, saved a piece at a time, never held
// whole); the old size is saved too, so that anything written past it goes with a rollback. The
// journal ends in commit_begun() (file synced, journal removed) or, on a failure, in recover().
struct Begun {
    std::uint32_t generation_before = 0;
    std::uint32_t generation_after = 0;
    std::vector<std::byte> new_header;  // the fixed header the change writes last
    struct Range {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    std::vector<Range> keep;
};
SysError begin(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
               const Begun& change);
SysError commit_begun(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file);

// Whether a journal lies beside `data_file`.
Result<bool> present(FileSystem& fs, const std::filesystem::path& data_file);

// The largest journal a change of a file of at most `largest_file` bytes can write: its images
// hold at most the whole old file.
std::uint64_t largest(std::uint64_t largest_file);

// Rolls back the interrupted change recorded beside `data_file`, if any, and removes the journal.
// `data` must be open for reading and writing with its gate held exclusively. A journal larger
// than `largest_journal` (see largest()) is not of this file: it is removed, like one that is
// incomplete or does not fit the file. The journal is read a piece at a time, never whole.
SysError recover(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
                 std::uint64_t largest_journal);

}  // namespace rt::store::journal
