#pragma once
// Reading an import file without trusting its size, and writing an export so that an interruption
// leaves the old file or the new one, never half of it.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "text/parsed.h"

namespace agenda {

// The file opened for reading as a stream, refused (with a French reason) when missing, not a
// regular file, or unreadable.
Parsed<std::unique_ptr<std::ifstream>> open_regular_input(const std::filesystem::path& path);

// The whole file, refused (with a French reason) when missing, not a regular file, or larger than
// `max_bytes`, without reading more than max_bytes + 1 bytes of it.
Parsed<std::string> read_file_capped(const std::filesystem::path& path, std::size_t max_bytes);

// A file written whole or not at all, of any size: the bytes go into a temporary file beside
// `path` as they come; commit() flushes it to disk and puts it in place of `path` in one step.
// Until then `path` is untouched, and a file never committed is removed. Reasons are in French
// and name `path`: the temporary file is the editor's business, not the user's.
class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Why the file cannot be written (the first failure); empty while all goes well.
    const std::string& error() const { return error_; }
    // Appends `bytes`; false once a write has failed (the rest is then not written).
    bool write(std::string_view bytes);
    // Puts the file in place; empty on success, else the reason (and `path` is untouched).
    std::string commit();

private:
    void fail(int error);

    std::filesystem::path path_, temporary_;
    std::ofstream out_;
    std::string error_;
    bool open_ = false, committed_ = false;
};

// Writes `content` through an AtomicFile: `path` is replaced whole or left untouched. The reason
// of a failure is returned (empty: success).
std::string write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Platform part: flush `temporary` to disk and rename it over `target` (replacing it).
// Empty on success, else the reason, in French, naming `target`.
std::string flush_and_replace(const std::filesystem::path& temporary,
                              const std::filesystem::path& target);

// The common errno values as French phrases ("le disque est plein"); the number for the others.
// The C library's own texts are English, and a message of the editor is French throughout.
std::string errno_text(int error);

// Whether `a` and `b` name the same file: the same file on disk (links included) when both
// exist, else the same path once made absolute and resolved as far as it exists (without regard
// to case on Windows, whose file names ignore it).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// What stands in the way of using the record file `file` (for reading, or for writing: its folder
// must then also take new files beside it, the journal and the lock), as a French phrase naming
// what is wrong: a folder or a thing other than a regular file in its place or in the place of
// its journal or lock, a permission refused, a read-only medium. Empty when nothing is seen,
// which leaves another program's sharing, which waiting can outlast.
std::string what_prevents(const std::filesystem::path& file, bool write);

// Platform part: why `path` (a file, or a folder when `folder` is set) refuses to be read, or read
// and written (a folder: to have files made in it); empty when it does not, or for a reason it
// cannot tell.
std::string access_refused(const std::filesystem::path& path, bool write, bool folder);

// A path as UTF-8 for messages.
std::string path_text(const std::filesystem::path& path);

// A UTF-8 file name from the command line as a path (UTF-16 on Windows).
std::filesystem::path path_from_utf8(std::string_view utf8);

}  // namespace agenda
