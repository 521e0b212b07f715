// demarrage on Linux: the XDG autostart entry, written whole or not at all.

#include "files/autostart.h"
#include "files/file_io.h"

namespace agenda {

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;

}  // namespace

// `why` is written only when no path is returned.
std::optional<std::filesystem::path> StartupEntry::place(std::string& why) {
    auto entry = autostart_entry_path();
    if (!entry) {
        why =
            "ni XDG_CONFIG_HOME ni HOME ne donnent un dossier absolu : l'entrée de démarrage "
            "n'a pas de place";
    }
    return entry;
}

// An entry that is missing, unreadable, over kMaxEntryBytes or without a folder that
// autostart_folder finds gives nullopt in each case.
std::optional<std::string> StartupEntry::folder(const std::filesystem::path& entry) {
    auto text = read_file_capped(entry, kMaxEntryBytes);
    return text.value ? autostart_folder(*text.value) : std::nullopt;
}

std::string StartupEntry::write(const std::filesystem::path& entry,
                                const std::filesystem::path& program, const std::string& folder) {
    std::error_code ec;
    // The temporary file is made beside the entry, so the folder has to exist first. If it cannot
    // be created, the write below fails in turn and returns the reason.
    std::filesystem::create_directories(entry.parent_path(), ec);
    return write_file_atomically(entry, autostart_entry(path_text(program), folder));
}

const char* StartupEntry::kind() { return "l'entrée de démarrage"; }

}  // namespace agenda
