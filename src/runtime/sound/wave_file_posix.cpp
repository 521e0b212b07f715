/*
 * Checks sound files on POSIX systems by opening them and looking at their type and, on request,
 * their first twelve bytes. An empty answer means no objection; any other is the French end of a
 * note that begins with the file's name. The current-folder lookup relies on this check, while the
 * chime's path is given without looking at the disk.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/sound/canberra_sound.h"
#include "runtime/sound/external_player.h"
#include "runtime/system/program_start.h"
#include "runtime/text/cp1252.h"

namespace rt::sound {

std::string why_not_a_wave_file(const std::filesystem::path& file) {
    return why_not_playable(file, true);
}

std::string why_not_playable(const std::filesystem::path& file, bool wave_header) {
    // A pipe or a device in its place must not hold the thread up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? "est absent" : "ne peut pas être lu";
    struct stat st {};
    char head[12] = {};
    std::string why;
    // Asks the open descriptor, not the path, so the type belongs to the very file read below; a
    // folder opens read-only and is stopped here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "n'est pas un fichier";
    } else if (wave_header &&
               (::read(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head) ||
                std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)) {
        why = "n'est pas un son WAV";
    }
    ::close(fd);
    return why;
}

std::optional<std::filesystem::path> wave_file_in_current_folder(std::string_view cp1252_name) {
    const std::string name = text::to_utf8(cp1252_name);
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    // Made absolute now, so a later change of current folder does not alter which file is meant.
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    if (ec || !why_not_a_wave_file(p).empty()) return std::nullopt;
    return p;
}

std::optional<std::filesystem::path> installed_chime() {
    const std::filesystem::path program = system::own_executable();
    if (program.empty()) return std::nullopt;
    return (program.parent_path() / RAPPELETTE_DATA_FROM_PROGRAM / "ravelot.wav")
        .lexically_normal();
}

}  // namespace rt::sound
