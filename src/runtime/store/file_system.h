#pragma once
// The store's only way to the operating system: files, byte-range gates, a clock and the identity
// of the process. The real versions (file_system_posix.cpp, file_system_win32.cpp) give both
// platforms the same Windows-like sharing semantics. The tests' FaultFileSystem
// (tests/support/fault_file_system.h) wraps any of them and fails the N-th call of a kind, so that
// they can break every step of a write.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt::store {

// The outcome of one call: what kind of failure it was (the store maps kinds to its codes) and the
// operating system's own code and text, which travel on behind code 90.
struct SysError {
    enum class Kind : std::uint8_t {
        None,
        NotFound,          // the file does not exist
        PathNotFound,      // a folder on the way does not exist
        AccessDenied,      // the OS refuses (permissions, read-only medium)
        SharingViolation,  // another open forbids what this one asks, or asks what this one forbids
        IsDirectory,       // a folder stands where the file should be
        AlreadyExists,     // a create-new met an existing file
        Busy,              // a gate is held by someone else (try_lock)
        Other,             // anything else: code 90 with the system's text
    };
    Kind kind = Kind::None;
    int code = 0;
    std::string text;

    bool ok() const noexcept { return kind == Kind::None; }
    static SysError none() { return {}; }
};

template <class T>
struct Result {
    SysError error;
    T value{};
    bool ok() const noexcept { return error.ok(); }
};

struct OpenOptions {
    enum class Disposition : std::uint8_t {
        OpenExisting,    // fail with NotFound when missing
        CreateNew,       // fail with AlreadyExists when present
        CreateTruncate,  // create or empty an existing file
    };
    Disposition disposition = Disposition::OpenExisting;
    bool read = true;
    bool write = false;
    // Sharing granted to other opens of the same file (any process, any handle). With
    // `sharing` false the open takes no part in sharing at all: for the store's own side files
    // (journal, lock mark, new-file image), which nobody opens with sharing restrictions.
    bool sharing = true;
    bool share_read = true;
    bool share_write = true;
};

// How the store opens a side file of its own (a journal, staged records, a new file's image):
// for reading and writing, outside sharing.
inline OpenOptions side_file(OpenOptions::Disposition disposition) {
    OpenOptions o;
    o.disposition = disposition;
    o.read = true;
    o.write = true;
    o.sharing = false;
    return o;
}

struct FileInfo {
    bool exists = false;
    bool is_directory = false;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;  // last change, in whatever epoch the platform uses
};

class FileHandle {
public:
    virtual ~FileHandle() = default;
    // Reads up to out.size() bytes at `offset`; fewer only at the end of the file.
    virtual Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> out) = 0;
    // Writes all of `data` at `offset` or fails.
    virtual SysError write_at(std::uint64_t offset, std::span<const std::byte> data) = 0;
    virtual Result<std::uint64_t> size() = 0;
    virtual SysError resize(std::uint64_t size) = 0;
    virtual SysError sync() = 0;
    // The gate that serialises one store operation between every open of the file: shared for
    // reads, exclusive for writes. Never waits: Busy when another open holds it in a conflicting
    // way. Released by unlock() or by closing the handle (also when the process dies).
    virtual SysError try_lock(bool exclusive) = 0;
    virtual SysError unlock() = 0;
    // Which file this is on its disk (device and file number), the same for every name and
    // handle of it while it exists; {0, 0} when the layer cannot tell. Ties a journal to its file.
    struct Identity {
        std::uint64_t volume = 0;
        std::uint64_t file = 0;
        bool known() const noexcept { return volume != 0 || file != 0; }
        bool operator==(const Identity&) const = default;
    };
    virtual Identity identity() { return {}; }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual Result<std::unique_ptr<FileHandle>> open(const std::filesystem::path& path,
                                                     const OpenOptions& options) = 0;
    // A missing file is no failure: exists = false.
    virtual Result<FileInfo> stat(const std::filesystem::path& path) = 0;
    virtual SysError remove(const std::filesystem::path& path) = 0;
    // Renames `from` to `to`; fails with AlreadyExists rather than replace an existing `to`.
    virtual SysError rename_new(const std::filesystem::path& from,
                                const std::filesystem::path& to) = 0;
    // Makes the folder's entries (files created, removed, renamed) durable.
    virtual SysError sync_directory(const std::filesystem::path& directory) = 0;

    // For a repair that puts a fresh file in a damaged one's place (salvage.h). A layer that
    // does not forward them can repair nothing: they fail.
    // Renames `from` over `to` in one step: `to` names the old file or the new one, never none.
    virtual SysError replace(const std::filesystem::path& from, const std::filesystem::path& to) {
        (void)from;
        (void)to;
        return unsupported();
    }
    // A second name `to` for the file `from`; AlreadyExists when `to` is taken. Fails on file
    // systems without links (the caller copies instead).
    virtual SysError hard_link(const std::filesystem::path& from, const std::filesystem::path& to) {
        (void)from;
        (void)to;
        return unsupported();
    }
    // A new, empty folder (AlreadyExists when the name is taken), and the removal of one that is
    // empty.
    virtual SysError make_directory(const std::filesystem::path& path) {
        (void)path;
        return unsupported();
    }
    virtual SysError remove_directory(const std::filesystem::path& path) {
        (void)path;
        return unsupported();
    }

    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
    virtual std::int64_t process_id() = 0;
    virtual std::string host_name() = 0;

    // For tidying what a dead process left: the names in `directory` that start with `prefix`
    // (none when it cannot be read). Wrappers that do not forward it tidy nothing.
    virtual std::vector<std::string> names_starting(const std::filesystem::path& directory,
                                                    std::string_view prefix) {
        (void)directory;
        (void)prefix;
        return {};
    }

    // Whether process `pid` of this machine runs and could have made a file last changed at
    // `made_ns` (FileInfo::mtime_ns): one that started later only reuses the id, and one that
    // has ended (or lingers as a zombie) is gone. A layer that cannot tell says Unknown.
    enum class Process : std::uint8_t { Gone, Alive, Unknown };
    virtual Process process_state(std::int64_t pid, std::int64_t made_ns) {
        (void)pid;
        (void)made_ns;
        return Process::Unknown;
    }

    // What tells process `pid` of this machine from any other, now or later, in a way no change
    // of the clock moves: on Linux the boot's id and the process's start in ticks since boot, on
    // Windows its creation time. Empty when no such process runs (ended, or a zombie); nullopt
    // when this layer cannot tell.
    virtual std::optional<std::string> process_birth(std::int64_t pid) {
        (void)pid;
        return std::nullopt;
    }

protected:
    static SysError unsupported() {
        SysError e;
        e.kind = SysError::Kind::Other;
        e.text = "Not supported by this file layer";
        return e;
    }
};

// The real file system of the platform this was built for.
std::shared_ptr<FileSystem> platform_file_system();

// The platform's own error for memory that could not be had (its code and text).
SysError out_of_memory_error();

// The platform's own error for a full disk (its code and text), as a real write would give it.
SysError disk_full_error();

}  // namespace rt::store
