#pragma once
// The per-user folders of this application, and the small setting files kept in its
// configuration folder.
//
// Linux: the configuration folder is $XDG_CONFIG_HOME/rappelette (else ~/.config/rappelette),
// the data folder $XDG_DATA_HOME/rappelette (else ~/.local/share/rappelette); a relative value
// of a variable is ignored, as the XDG rules ask. Windows: both are %APPDATA%\Rappelette.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace rt::system {

// Nothing when no variable gives an absolute folder.
std::optional<std::filesystem::path> user_config_folder();
std::optional<std::filesystem::path> user_data_folder();

// The bytes of a small regular file, at most `max_bytes` of them; nothing when it is missing, is
// not a regular file or is larger. Opened without blocking, so that a pipe or a device put in
// its place cannot hold up the start.
std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::size_t max_bytes);

}  // namespace rt::system
