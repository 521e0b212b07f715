/*
 * Tests access to a path and moves a finished temporary file onto its target. The replacement goes
 * in a fixed order: sync the data, rename, then sync the folder. Either function answers with an
 * empty string when it has nothing to object.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"

namespace agenda {

std::string access_refused(const std::filesystem::path& path, bool write, bool folder) {
    int mode = folder ? X_OK : R_OK;
    if (write) mode |= W_OK;
    // AT_EACCESS tests the effective user, as a real open does; plain access() would test the real
    // one.
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return {};
    switch (errno) {
        case EACCES:
        case EPERM:
            return "permission refusée";
        case EROFS:
            return "le support est en lecture seule";
        default:
            return {};
    }
}

std::string flush_and_replace(const std::filesystem::path& temporary,
                              const std::filesystem::path& target) {
    const std::string name = "« " + path_text(target) + " »";
    int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved at once, because close() may overwrite errno.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return name + " ne peut pas être écrit sur le disque : " + errno_text(error);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return name + " ne peut pas être remplacé : " + errno_text(errno);
    }
    // The rename itself must reach the disk, or a crash could bring the old name back.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced here, so a folder that cannot be opened is no failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace agenda
