#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "runtime/system/single_copy.h"

namespace rt::system {

namespace {

// LockFileEx ranges belong to this handle and end when it is closed or the process ends. The
// file is shared for everything: only the ranges keep copies apart.
class Win32ByteLocks final : public ByteLocks {
public:
    explicit Win32ByteLocks(HANDLE h) : h_(h) {}
    ~Win32ByteLocks() override { ::CloseHandle(h_); }
    bool try_lock(int byte) override {
        OVERLAPPED o{};
        o.Offset = static_cast<DWORD>(byte);
        return ::LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o) !=
               0;
    }
    void unlock(int byte) override {
        OVERLAPPED o{};
        o.Offset = static_cast<DWORD>(byte);
        ::UnlockFileEx(h_, 0, 1, 0, &o);
    }

private:
    HANDLE h_;
};

}  // namespace

std::unique_ptr<ByteLocks> open_byte_locks(const std::filesystem::path& file) {
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32ByteLocks>(h);
}

}  // namespace rt::system
