// The real file layer on Linux.
//
// Windows decides sharing when a file is opened; here it is emulated with open-file-description
// locks (F_OFD_*), which belong to one open of the file, so two opens in one process exclude each
// other like two processes do, and which die with the process. Each open holds a shared lock on
// one byte per access it has and one byte per sharing it denies, far beyond any data; an open
// that would conflict tests the opposite bytes first. The test and the taking happen under a
// short exclusive gate (flock) so that two opens cannot pass each other. docs/formats/sharing.md
// has the chart.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "runtime/store/file_system.h"

namespace rt::store {
namespace {

// Far beyond any record file, and still a valid off_t.
constexpr off_t kLockBase = off_t{1} << 62;
constexpr off_t kHasRead = kLockBase + 1;
constexpr off_t kHasWrite = kLockBase + 2;
constexpr off_t kDeniesRead = kLockBase + 3;
constexpr off_t kDeniesWrite = kLockBase + 4;
constexpr off_t kOperationGate = kLockBase + 5;

// How long an open waits for another open's gate: those are held for a few system calls only.
constexpr auto kOpenGateWait = std::chrono::seconds(5);

SysError from_errno(int err) {
    SysError e;
    e.code = err;
    e.text = std::strerror(err);
    switch (err) {
        case ENOENT:
            e.kind = SysError::Kind::NotFound;
            break;
        case ENOTDIR:
            e.kind = SysError::Kind::PathNotFound;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            e.kind = SysError::Kind::AccessDenied;
            break;
        case EISDIR:
            e.kind = SysError::Kind::IsDirectory;
            break;
        case ENXIO:  // a pipe without a reader, a device without its hardware: not a file
            e.kind = SysError::Kind::AccessDenied;
            break;
        case EEXIST:
            e.kind = SysError::Kind::AlreadyExists;
            break;
        case EAGAIN:
            e.kind = SysError::Kind::Busy;
            break;
        default:
            e.kind = SysError::Kind::Other;
            break;
    }
    return e;
}

SysError sharing_violation() {
    SysError e;
    e.kind = SysError::Kind::SharingViolation;
    e.code = EBUSY;
    e.text = "The file is open elsewhere in a way that conflicts with this open";
    return e;
}

// A named pipe, a device or a socket where a file of ours should be.
SysError not_a_file() {
    SysError e;
    e.kind = SysError::Kind::AccessDenied;
    e.code = EACCES;
    e.text = "Not a regular file";
    return e;
}

// ENOENT means the file or a folder on the way; Windows tells them apart, so we do too.
SysError refine_not_found(const std::filesystem::path& path, SysError e) {
    if (e.kind != SysError::Kind::NotFound) return e;
    struct stat st {};
    auto parent = path.parent_path();
    if (parent.empty()) parent = ".";
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        e.kind = SysError::Kind::PathNotFound;
    }
    return e;
}

int set_lock(int fd, short type, off_t start, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = 1;
    l.l_pid = 0;
    int r;
    do {
        r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// Whether another open holds any lock on the byte.
int held_elsewhere(int fd, off_t start, bool& held) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = 1;
    l.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &l) != 0) return errno;
    held = l.l_type != F_UNLCK;
    return 0;
}

class PosixFile final : public FileHandle {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return {from_errno(errno), done};
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return {SysError::none(), done};
    }

    SysError write_at(std::uint64_t offset, std::span<const std::byte> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return from_errno(errno);
            }
            done += static_cast<std::size_t>(n);
        }
        return SysError::none();
    }

    Result<std::uint64_t> size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return {from_errno(errno), 0};
        return {SysError::none(), static_cast<std::uint64_t>(st.st_size)};
    }

    SysError resize(std::uint64_t size) override {
        int r;
        do {
            r = ::ftruncate(fd_, static_cast<off_t>(size));
        } while (r != 0 && errno == EINTR);
        return r == 0 ? SysError::none() : from_errno(errno);
    }

    SysError sync() override {
        int r;
        do {
            r = ::fsync(fd_);
        } while (r != 0 && errno == EINTR);
        return r == 0 ? SysError::none() : from_errno(errno);
    }

    SysError try_lock(bool exclusive) override {
        int err = set_lock(fd_, exclusive ? F_WRLCK : F_RDLCK, kOperationGate, false);
        if (err == EACCES || err == EAGAIN) return from_errno(EAGAIN);
        return err == 0 ? SysError::none() : from_errno(err);
    }

    SysError unlock() override {
        int err = set_lock(fd_, F_UNLCK, kOperationGate, false);
        return err == 0 ? SysError::none() : from_errno(err);
    }

    Identity identity() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return {};
        return {static_cast<std::uint64_t>(st.st_dev) + 1, static_cast<std::uint64_t>(st.st_ino)};
    }

private:
    int fd_;
};

// Takes the open gate, waiting a bounded time: it is only ever held across a few calls. It is a
// flock() lock, which also belongs to the open file description but, unlike an exclusive
// F_OFD lock, may be taken through a descriptor opened for reading only.
int take_open_gate(int fd) {
    auto deadline = std::chrono::steady_clock::now() + kOpenGateWait;
    for (;;) {
        int err = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (err == 0) return 0;
        if (err != EWOULDBLOCK && err != EINTR) return err;
        if (std::chrono::steady_clock::now() >= deadline) return EAGAIN;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

SysError claim_sharing(int fd, const OpenOptions& o) {
    if (int err = take_open_gate(fd); err != 0) {
        return err == EAGAIN ? sharing_violation() : from_errno(err);
    }
    struct Probe {
        bool wanted;
        off_t byte;
    };
    // What this open asks against what others deny, and what it denies against what others have.
    const Probe probes[] = {{o.read, kDeniesRead},
                            {o.write, kDeniesWrite},
                            {!o.share_read, kHasRead},
                            {!o.share_write, kHasWrite}};
    SysError result;
    for (const auto& p : probes) {
        if (!p.wanted) continue;
        bool held = false;
        if (int err = held_elsewhere(fd, p.byte, held); err != 0) {
            result = from_errno(err);
            break;
        }
        if (held) {
            result = sharing_violation();
            break;
        }
    }
    if (result.ok()) {
        const Probe takes[] = {{o.read, kHasRead},
                               {o.write, kHasWrite},
                               {!o.share_read, kDeniesRead},
                               {!o.share_write, kDeniesWrite}};
        for (const auto& t : takes) {
            if (!t.wanted) continue;
            if (int err = set_lock(fd, F_RDLCK, t.byte, false); err != 0) {
                result = from_errno(err);
                break;
            }
        }
    }
    ::flock(fd, LOCK_UN);
    return result;
}

// When a process started, in nanoseconds since the epoch, from /proc: its start in clock ticks
// after boot, and the boot time. Nothing when /proc cannot say; `zombie` when it has ended.
struct ProcessStat {
    char state = 0;
    unsigned long long start_ticks = 0;  // clock ticks after boot
};

// A process's state and start from /proc/PID/stat. `exists` is false when there is no such
// file (no such process); nothing when it cannot be read or taken apart.
std::optional<ProcessStat> read_process_stat(std::int64_t pid, bool& exists) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    exists = f != nullptr;
    if (f == nullptr) return std::nullopt;
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // The command name may hold blanks and brackets: the fields start after its last ')'.
    const char* p = std::strrchr(buf, ')');
    if (n == 0 || p == nullptr) return std::nullopt;
    ProcessStat stat;
    // Fields 3 (state) to 22 (starttime); 4 to 21 are skipped.
    if (std::sscanf(
            p + 1,
            " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
            &stat.state, &stat.start_ticks) != 2) {
        return std::nullopt;
    }
    return stat;
}

std::optional<std::int64_t> process_start_ns(std::int64_t pid, bool& zombie) {
    zombie = false;
    bool exists = false;
    const auto stat = read_process_stat(pid, exists);
    if (!stat) return std::nullopt;
    zombie = stat->state == 'Z' || stat->state == 'X';
    const unsigned long long start_ticks = stat->start_ticks;
    std::FILE* st = std::fopen("/proc/stat", "r");
    if (st == nullptr) return std::nullopt;
    long long boot = -1;
    char line[256];
    while (std::fgets(line, sizeof line, st) != nullptr) {
        if (std::sscanf(line, "btime %lld", &boot) == 1) break;
    }
    std::fclose(st);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot < 0 || ticks <= 0) return std::nullopt;
    return boot * 1000000000LL + static_cast<std::int64_t>(start_ticks) * (1000000000LL / ticks);
}

// This boot's id: another boot has run no process of this one.
std::optional<std::string> boot_id() {
    std::FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "r");
    if (f == nullptr) return std::nullopt;
    char buf[64] = {};
    const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
    std::fclose(f);
    if (!got) return std::nullopt;
    std::string id(buf);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (id.empty()) return std::nullopt;
    return id;
}

std::optional<std::string> posix_process_birth(std::int64_t pid) {
    auto boot = boot_id();
    if (!boot) return std::nullopt;
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::string();
    bool exists = false;
    const auto stat = read_process_stat(pid, exists);
    if (!exists) return std::string();  // no such process
    if (!stat) return std::nullopt;
    if (stat->state == 'Z' || stat->state == 'X') return std::string();
    return *boot + ":" + std::to_string(stat->start_ticks);
}

FileSystem::Process posix_process_state(std::int64_t pid, std::int64_t made_ns) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return FileSystem::Process::Gone;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return FileSystem::Process::Gone;
    bool zombie = false;
    auto start = process_start_ns(pid, zombie);
    if (zombie) return FileSystem::Process::Gone;
    // Boot time is counted in whole seconds and the clock may have been set since: a start
    // within two seconds after the mark still counts as its maker.
    constexpr std::int64_t kSlack = 2000000000LL;
    if (start && *start > made_ns + kSlack) return FileSystem::Process::Gone;
    return FileSystem::Process::Alive;
}

class PosixFileSystem final : public FileSystem {
public:
    Result<std::unique_ptr<FileHandle>> open(const std::filesystem::path& path,
                                             const OpenOptions& o) override {
        // Never wait in open() itself: a named pipe (or a device) where a file of ours should be
        // would block it until someone opened the other end. Such a thing is refused below, and
        // a regular file then has O_NONBLOCK taken off again.
        int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        if (o.read && o.write) {
            flags |= O_RDWR;
        } else if (o.write) {
            flags |= O_WRONLY;
        } else {
            flags |= O_RDONLY;
        }
        switch (o.disposition) {
            case OpenOptions::Disposition::OpenExisting:
                break;
            case OpenOptions::Disposition::CreateNew:
                flags |= O_CREAT | O_EXCL;
                break;
            case OpenOptions::Disposition::CreateTruncate:
                flags |= O_CREAT | O_TRUNC;
                break;
        }
        int fd;
        do {
            fd = ::open(path.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int err = errno;
            struct stat link {};
            if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                // A link where the file should be, to nothing: not a missing file (no empty
                // agenda), and nothing to create in its place.
                SysError e;
                e.kind = SysError::Kind::Other;
                e.code = ENOENT;
                e.text = "The file is a link to a file that does not exist";
                return {e, nullptr};
            }
            return {refine_not_found(path, from_errno(err)), nullptr};
        }
        auto file = std::make_unique<PosixFile>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) return {from_errno(errno), nullptr};
        if (S_ISDIR(st.st_mode)) return {from_errno(EISDIR), nullptr};
        if (!S_ISREG(st.st_mode)) return {not_a_file(), nullptr};
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            return {from_errno(errno), nullptr};
        }
        if (o.sharing) {
            if (auto e = claim_sharing(fd, o); !e.ok()) return {e, nullptr};
        }
        return {SysError::none(), std::move(file)};
    }

    Result<FileInfo> stat(const std::filesystem::path& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return {SysError::none(), FileInfo{}};
            return {from_errno(errno), FileInfo{}};
        }
        FileInfo info;
        info.exists = true;
        info.is_directory = S_ISDIR(st.st_mode);
        info.size = static_cast<std::uint64_t>(st.st_size);
        info.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec);
        return {SysError::none(), info};
    }

    SysError remove(const std::filesystem::path& path) override {
        if (::unlink(path.c_str()) != 0) return refine_not_found(path, from_errno(errno));
        return SysError::none();
    }

    SysError rename_new(const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return SysError::none();
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return refine_not_found(to, from_errno(errno));
        }
        // A file system without RENAME_NOREPLACE: a hard link refuses an existing target too.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return SysError::none();
        }
        if (errno != EPERM && errno != EOPNOTSUPP) return refine_not_found(to, from_errno(errno));
        // Nor links (FAT): look first, then rename; only a create racing this one can slip in.
        struct stat st {};
        if (::stat(to.c_str(), &st) == 0) return from_errno(EEXIST);
        if (::rename(from.c_str(), to.c_str()) != 0) return refine_not_found(to, from_errno(errno));
        return SysError::none();
    }

    SysError replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return refine_not_found(to, from_errno(errno));
        return SysError::none();
    }

    SysError hard_link(const std::filesystem::path& from,
                       const std::filesystem::path& to) override {
        if (::link(from.c_str(), to.c_str()) != 0) return refine_not_found(to, from_errno(errno));
        return SysError::none();
    }

    SysError make_directory(const std::filesystem::path& path) override {
        if (::mkdir(path.c_str(), 0777) != 0) return refine_not_found(path, from_errno(errno));
        return SysError::none();
    }

    SysError remove_directory(const std::filesystem::path& path) override {
        if (::rmdir(path.c_str()) != 0) return refine_not_found(path, from_errno(errno));
        return SysError::none();
    }

    SysError sync_directory(const std::filesystem::path& directory) override {
        auto dir = directory.empty() ? std::filesystem::path(".") : directory;
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return from_errno(errno);
        int r;
        do {
            r = ::fsync(fd);
        } while (r != 0 && errno == EINTR);
        int err = errno;
        ::close(fd);
        return r == 0 ? SysError::none() : from_errno(err);
    }

    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void sleep_for(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
    std::int64_t process_id() override { return static_cast<std::int64_t>(::getpid()); }
    Process process_state(std::int64_t pid, std::int64_t made_ns) override {
        return posix_process_state(pid, made_ns);
    }
    std::optional<std::string> process_birth(std::int64_t pid) override {
        return posix_process_birth(pid);
    }
    std::string host_name() override {
        char buf[256] = {};
        if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
        return buf;
    }

    std::vector<std::string> names_starting(const std::filesystem::path& directory,
                                            std::string_view prefix) override {
        std::vector<std::string> out;
        auto dir = directory.empty() ? std::filesystem::path(".") : directory;
        DIR* d = ::opendir(dir.c_str());
        if (!d) return out;
        while (const dirent* e = ::readdir(d)) {
            std::string_view name(e->d_name);
            if (name.starts_with(prefix)) out.emplace_back(name);
        }
        ::closedir(d);
        return out;
    }
};

}  // namespace

std::shared_ptr<FileSystem> platform_file_system() { return std::make_shared<PosixFileSystem>(); }

SysError disk_full_error() { return from_errno(ENOSPC); }

SysError out_of_memory_error() { return from_errno(ENOMEM); }

}  // namespace rt::store
