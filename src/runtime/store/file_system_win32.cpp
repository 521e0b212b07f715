// The real file layer on Windows: sharing is the system's own (CreateFileW share flags), the gate
// is a LockFileEx range far beyond any data.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/store/file_system.h"

namespace rt::store {
namespace {

// One byte at offset 2^62 + 5, split for Windows into a low word of 5 and a high word of
// 0x40000000. Windows enforces byte-range locks against reads and writes through other handles, so
// a gate inside the data would block that data; a lock may lie past the end of the file.
constexpr std::uint64_t kOperationGate = (std::uint64_t{1} << 62) + 5;

// The text comes back without line breaks or trailing blanks and dots, so a caller can put it
// inside a sentence of its own. It is not empty, whatever the code.
std::string system_text(DWORD err) {
    wchar_t* buf = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast of a pointer to a pointer; LocalFree must release it.
    // IGNORE_INSERTS leaves marks such as %1 as they stand, since no arguments are passed for
    // them.
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::string out;
    if (n != 0 && buf != nullptr) {
        // The store's texts are Windows-1252; the system's text is kept to what fits it.
        for (DWORD i = 0; i < n; ++i) {
            wchar_t c = buf[i];
            if (c == L'\r' || c == L'\n') continue;
            // A code below 256 becomes the byte of the same value: U+00E9 gives E9, while U+0142
            // gives a question mark.
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        LocalFree(buf);
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    // Reached when the system has no message for the code or when trimming left nothing of it.
    if (out.empty()) out = "System error " + std::to_string(err);
    return out;
}

// The code and text keep what Windows said, while the kind folds many codes into the few cases
// worth telling apart. It takes the code as an argument, so it also serves for errors this layer
// raises itself.
SysError from_win32(DWORD err) {
    SysError e;
    e.code = static_cast<int>(err);
    e.text = system_text(err);
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
            e.kind = SysError::Kind::NotFound;
            break;
        // Kept apart from NotFound: here the way to the file is wrong, not just its last name.
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_DIRECTORY:
            e.kind = SysError::Kind::PathNotFound;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            e.kind = SysError::Kind::AccessDenied;
            break;
        case ERROR_SHARING_VIOLATION:
            e.kind = SysError::Kind::SharingViolation;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            e.kind = SysError::Kind::AlreadyExists;
            break;
        // A gate held through another handle makes try_lock fail with ERROR_LOCK_VIOLATION, so
        // Busy means that the lock was not obtained, not that the file is broken.
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            e.kind = SysError::Kind::Busy;
            break;
        // A full disk and a lack of memory land here too, so disk_full_error and
        // out_of_memory_error give errors that are told apart by code and text, not by kind.
        default:
            e.kind = SysError::Kind::Other;
            break;
    }
    return e;
}

// Call it directly after the failing call: the last error belongs to the thread, and the next
// system call may overwrite it.
SysError last_error() { return from_win32(GetLastError()); }

// Owns one handle from a successful open() until destruction. Reads and writes name their own
// offset, so no method depends on where an earlier one left the file pointer.
class Win32File final : public FileHandle {
public:
    explicit Win32File(HANDLE h) : h_(h) {}
    // Closing also gives up a gate still held, but Windows does not promise to release it at once;
    // unlock() does so at a known moment.
    ~Win32File() override { CloseHandle(h_); }
    // A copy would close the same handle twice, and by then its value might belong to another
    // object.
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    // Reads until the span is full or the file ends. Fewer bytes without an error mean the end: 8
    // bytes asked at offset 6 of a 10-byte file give 4. On an error the count tells how many bytes
    // were filled before it.
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            // The handle is not opened for overlapped work, so the call still waits for its
            // result; the structure just carries the start offset. An offset of 2^32 + 16 becomes
            // Offset 16 and OffsetHigh 1.
            OVERLAPPED ov{};
            std::uint64_t at = offset + done;
            ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
            // The system takes a 32-bit count, so large spans go in pieces of at most 1 GiB.
            // Without the cap, a remainder of exactly 4 GiB would be cast to 0 and look like the
            // end of the file.
            DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(h_, out.data() + done, want, &got, &ov)) {
                DWORD err = GetLastError();
                // A read that starts at or past the end with an explicit offset fails with this
                // code instead of succeeding with zero bytes. Both are taken as the end, not as an
                // error.
                if (err == ERROR_HANDLE_EOF) break;
                return {from_win32(err), done};
            }
            if (got == 0) break;
            done += got;
        }
        return {SysError::none(), done};
    }

    // Success means that the whole span was handed over. After an error the pieces written before
    // it stay in the file, and the result does not say how many there were.
    SysError write_at(std::uint64_t offset, std::span<const std::byte> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            OVERLAPPED ov{};
            std::uint64_t at = offset + done;
            ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
            DWORD put = 0;
            if (!WriteFile(h_, data.data() + done, want, &put, &ov)) return last_error();
            // A write that succeeds with no progress would keep the loop going for ever, so it is
            // turned into an error.
            if (put == 0) return from_win32(ERROR_WRITE_FAULT);
            done += put;
        }
        return SysError::none();
    }

    Result<std::uint64_t> size() override {
        LARGE_INTEGER s{};
        if (!GetFileSizeEx(h_, &s)) return {last_error(), 0};
        return {SysError::none(), static_cast<std::uint64_t>(s.QuadPart)};
    }

    // Cuts or extends the file through the handle's information, which leaves the file pointer
    // alone. The handle needs write access.
    SysError resize(std::uint64_t size) override {
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info)) {
            return last_error();
        }
        return SysError::none();
    }

    // FlushFileBuffers needs a handle with write access; on one opened for reading it fails with
    // access denied.
    SysError sync() override {
        if (!FlushFileBuffers(h_)) return last_error();
        return SysError::none();
    }

    // Does not wait: if the gate is taken, the answer is Busy at once and the caller decides
    // whether to try again. Many handles may hold it shared, one alone exclusively. The lock
    // belongs to the handle, so two handles in one process shut each other out as well.
    SysError try_lock(bool exclusive) override {
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(kOperationGate & 0xFFFFFFFFu);
        ov.OffsetHigh = static_cast<DWORD>(kOperationGate >> 32);
        DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (!LockFileEx(h_, flags, 0, 1, 0, &ov)) return last_error();
        return SysError::none();
    }

    // The range must be exactly the one that try_lock took, hence the same offset and length of
    // one byte. Without a lock held, the system reports an error.
    SysError unlock() override {
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(kOperationGate & 0xFFFFFFFFu);
        ov.OffsetHigh = static_cast<DWORD>(kOperationGate >> 32);
        if (!UnlockFileEx(h_, 0, 1, 0, &ov)) return last_error();
        return SysError::none();
    }

    // Volume and file index are the same through whatever name or hard link the file was opened,
    // which a comparison of paths could not show.
    Identity identity() override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h_, &info)) return {};
        // The serial is widened before 1 is added, so the first number is not 0 even for a serial
        // of 0, and FFFFFFFF gives 2^32 instead of wrapping to 0.
        return {std::uint64_t{info.dwVolumeSerialNumber} + 1,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    }

private:
    HANDLE h_;
};

std::int64_t filetime_ns(const FILETIME& ft) {
    ULARGE_INTEGER u{};
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return static_cast<std::int64_t>(u.QuadPart) * 100;
}

// Holds no state of its own: what lasts between calls lives in the file system or in the handles
// that open() gives out.
class Win32FileSystem final : public FileSystem {
public:
    // On any reported error the handle in the result is null. A handle is given out only after the
    // system has opened the path and it has proved to be a disk file.
    Result<std::unique_ptr<FileHandle>> open(const std::filesystem::path& path,
                                             const OpenOptions& o) override {
        DWORD access = (o.read ? GENERIC_READ : 0u) | (o.write ? GENERIC_WRITE : 0u);
        // Deleting and renaming are always shared: the access modes speak of reading and writing
        // only, as on Linux. Above all, a file renamed into place (a new file, by its creator) is
        // held with delete access by that rename for a moment after it bears its name; an open
        // denying delete would meet a sharing violation there.
        DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // With share_read set and share_write clear, others may read, but an open for writing
        // fails with a sharing violation. The test works both ways: this open fails too if someone
        // already holds the file for writing.
        if (o.sharing) {
            share = (o.share_read ? FILE_SHARE_READ : 0u) |
                    (o.share_write ? FILE_SHARE_WRITE : 0u) | FILE_SHARE_DELETE;
        }
        DWORD disposition = OPEN_EXISTING;
        switch (o.disposition) {
            case OpenOptions::Disposition::OpenExisting:
                disposition = OPEN_EXISTING;
                break;
            case OpenOptions::Disposition::CreateNew:
                // The system tests and creates in one step, so of two creators racing for a name
                // one wins and the other gets AlreadyExists.
                disposition = CREATE_NEW;
                break;
            case OpenOptions::Disposition::CreateTruncate:
                disposition = CREATE_ALWAYS;
                break;
        }
        // Null security attributes keep the handle from being inherited by child processes, which
        // could otherwise hold the file open. Leaving out the overlapped flag makes reads and
        // writes synchronous, as Win32File relies on.
        HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Saved before the attributes are asked for, as that call may change the last error.
            DWORD err = GetLastError();
            if (err == ERROR_ACCESS_DENIED) {
                // Windows answers "access denied" for a folder too; say which it was.
                DWORD attrs = GetFileAttributesW(path.c_str());
                // The failure value has all bits set, the directory bit among them, so it must be
                // ruled out before that bit is tested.
                if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                    auto e = from_win32(err);
                    // Only the kind changes; code and text remain those of access denied.
                    e.kind = SysError::Kind::IsDirectory;
                    return {e, nullptr};
                }
            }
            return {from_win32(err), nullptr};
        }
        // A device reached by its reserved name ("NUL.rpl", "COM1.rpl"...) or a pipe is no file
        // of ours: reading it could wait for ever or give whatever the device gives.
        if (GetFileType(h) != FILE_TYPE_DISK) {
            // No Win32File owns the handle yet, so it has to be closed here.
            CloseHandle(h);
            auto e = from_win32(ERROR_ACCESS_DENIED);
            e.text = "Not a disk file";
            return {e, nullptr};
        }
        return {SysError::none(), std::make_unique<Win32File>(h)};
    }

    // A missing file is no error: the result is a success whose FileInfo is left at its defaults,
    // so callers must look at exists as well as at the error. FILE_FLAG_BACKUP_SEMANTICS is what
    // lets CreateFileW open a folder.
    Result<FileInfo> stat(const std::filesystem::path& path) override {
        // No data access asked, so the probe takes no part in sharing and sees the file's own
        // last-write time rather than the folder's possibly late copy of it.
        HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD err = GetLastError();
            // Only these two codes count as absence. Others, such as a bad network path or denied
            // access, do not prove that nothing is there and stay errors.
            if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
                return {SysError::none(), FileInfo{}};
            }
            return {from_win32(err), FileInfo{}};
        }
        if (GetFileType(h) != FILE_TYPE_DISK) {
            // A device by a reserved name: something stands there, and open() refuses it.
            CloseHandle(h);
            FileInfo info;
            info.exists = true;
            return {SysError::none(), info};
        }
        BY_HANDLE_FILE_INFORMATION bh{};
        BOOL ok = GetFileInformationByHandle(h, &bh);
        // Taken before CloseHandle, which could overwrite it; it has a meaning only when ok is
        // false.
        DWORD err = GetLastError();
        CloseHandle(h);
        if (!ok) return {from_win32(err), FileInfo{}};
        FileInfo info;
        info.exists = true;
        info.is_directory = (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The high half is widened before the shift; high 1 and low 0 give 4 GiB.
        info.size = (static_cast<std::uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
        info.mtime_ns = filetime_ns(bh.ftLastWriteTime);
        return {SysError::none(), info};
    }

    // Since open() shares deletion, a file can be deleted while handles to it are open; its
    // contents last until they are closed, and its name may linger as long.
    SysError remove(const std::filesystem::path& path) override {
        if (!DeleteFileW(path.c_str())) return last_error();
        return SysError::none();
    }

    // Without the replace flag an existing target makes the move fail and stay untouched. Copying
    // is not allowed either, so a move to another volume fails instead of becoming a slow copy
    // that could stop halfway. Write-through holds the return back until the move is on disk.
    SysError rename_new(const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return last_error();
        return SysError::none();
    }

    SysError replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (!MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return last_error();
        }
        return SysError::none();
    }

    // CreateHardLinkW takes the new name first, the reverse of this method's order. It fails if
    // the new name exists or lies on another volume.
    SysError hard_link(const std::filesystem::path& from,
                       const std::filesystem::path& to) override {
        if (!CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return last_error();
        return SysError::none();
    }

    SysError make_directory(const std::filesystem::path& path) override {
        if (!CreateDirectoryW(path.c_str(), nullptr)) return last_error();
        return SysError::none();
    }

    // The system removes empty folders only; one with entries gives an error of kind Other.
    SysError remove_directory(const std::filesystem::path& path) override {
        if (!RemoveDirectoryW(path.c_str())) return last_error();
        return SysError::none();
    }

    SysError sync_directory(const std::filesystem::path&) override {
        // NTFS journals its folder entries itself; there is no handle to flush for them.
        return SysError::none();
    }

    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void sleep_for(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
    std::int64_t process_id() override { return static_cast<std::int64_t>(GetCurrentProcessId()); }
    // Where the system refuses to tell, the answer leans to Alive, so that a living process is not
    // taken for a dead one.
    Process process_state(std::int64_t pid, std::int64_t made_ns) override {
        // Windows ids have 32 bits. Without this test 2^32 + 4 would be cast to 4 and the answer
        // would be about another process.
        if (pid <= 0 || pid > 0xFFFFFFFFll) return Process::Gone;
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        if (h == nullptr) {
            // No such process; one we may not look at is somebody's, alive.
            return GetLastError() == ERROR_ACCESS_DENIED ? Process::Alive : Process::Gone;
        }
        DWORD exit_code = 0;
        FILETIME created{}, ended{}, kernel{}, user{};
        const BOOL got_exit = GetExitCodeProcess(h, &exit_code);
        const BOOL got_times = GetProcessTimes(h, &created, &ended, &kernel, &user);
        CloseHandle(h);
        // A process that has ended can still be opened while someone holds a handle to it, so a
        // successful OpenProcess does not prove that it runs.
        if (got_exit && exit_code != STILL_ACTIVE) return Process::Gone;
        // Ids come back quickly on Windows: a process created after the mark is not its maker.
        constexpr std::int64_t kSlack = 2000000000LL;
        if (got_times && filetime_ns(created) > made_ns + kSlack) return Process::Gone;
        return Process::Alive;
    }
    // Three answers: an empty string when no such process runs, nullopt when one may run but its
    // birth cannot be read, otherwise its creation time as decimal text. An id used again by a
    // later process gives a different text.
    std::optional<std::string> process_birth(std::int64_t pid) override {
        if (pid <= 0 || pid > 0xFFFFFFFFll) return std::string();
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        if (h == nullptr) {
            if (GetLastError() == ERROR_ACCESS_DENIED) return std::nullopt;
            return std::string();
        }
        DWORD exit_code = 0;
        FILETIME created{}, ended{}, kernel{}, user{};
        const BOOL got_exit = GetExitCodeProcess(h, &exit_code);
        const BOOL got_times = GetProcessTimes(h, &created, &ended, &kernel, &user);
        CloseHandle(h);
        if (got_exit && exit_code != STILL_ACTIVE) return std::string();
        if (!got_times) return std::nullopt;
        // Kept as it was taken when the process was made: a later change of the clock leaves it.
        const unsigned long long t =
            (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        return std::to_string(t);
    }
    // The length goes in with room for the terminator and comes out without it, so the loop copies
    // just the name.
    std::string host_name() override {
        wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
        if (!GetComputerNameW(buf, &n)) return "localhost";
        std::string out;
        for (DWORD i = 0; i < n; ++i) out.push_back(buf[i] < 128 ? static_cast<char>(buf[i]) : '?');
        return out;
    }

    // A folder that cannot be listed gives an empty result, the same as one without matches. Names
    // come in the order the system lists them, folders included, and the prefix is compared with
    // regard to case.
    std::vector<std::string> names_starting(const std::filesystem::path& directory,
                                            std::string_view prefix) override {
        // The store's own names are ASCII: others cannot start with an ASCII prefix of them
        // once anything beyond ASCII is dropped, so they are left out.
        std::vector<std::string> out;
        auto dir = directory.empty() ? std::filesystem::path(".") : directory;
        WIN32_FIND_DATAW fd{};
        HANDLE h = FindFirstFileW((dir / L"*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return out;
        // FindFirstFileW has already delivered one entry, so the body runs before the first
        // FindNextFileW.
        do {
            std::string name;
            bool ascii = true;
            for (const wchar_t* c = fd.cFileName; *c; ++c) {
                if (*c >= 128) ascii = false;
                // Masking alone would turn U+00E1 into the letter a, so the ascii flag is what
                // keeps such a name out of the result.
                name.push_back(static_cast<char>(*c & 0x7F));
            }
            if (ascii && name.starts_with(prefix)) out.push_back(std::move(name));
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return out;
    }
};

}  // namespace

// Each call makes a new object; as it has no state, any two serve alike.
std::shared_ptr<FileSystem> platform_file_system() { return std::make_shared<Win32FileSystem>(); }

// Gives callers an error of the same form as a real one, without a system call having failed.
SysError disk_full_error() { return from_win32(ERROR_DISK_FULL); }

SysError out_of_memory_error() { return from_win32(ERROR_NOT_ENOUGH_MEMORY); }

}  // namespace rt::store
