#include <fcntl.h>
#include <unistd.h>

#include "runtime/system/single_copy.h"

namespace rt::system {

namespace {

// Open file description locks: they belong to this open of the file, so no other descriptor
// this process opens or closes on it can drop them, and they end with the process.
class PosixByteLocks final : public ByteLocks {
public:
    explicit PosixByteLocks(int fd) : fd_(fd) {}
    ~PosixByteLocks() override { ::close(fd_); }
    bool try_lock(int byte) override { return set(byte, F_WRLCK); }
    void unlock(int byte) override { set(byte, F_UNLCK); }

private:
    bool set(int byte, short type) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = byte;
        l.l_len = 1;
        return ::fcntl(fd_, F_OFD_SETLK, &l) == 0;
    }
    int fd_;
};

}  // namespace

std::unique_ptr<ByteLocks> open_byte_locks(const std::filesystem::path& file) {
    // Never followed through a link: the agenda's folder is the user's, its lock file ours.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixByteLocks>(fd);
}

}  // namespace rt::system
