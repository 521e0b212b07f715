#pragma once
// The agenda's folder as the user chose it: made when missing, and remembered in the setting file
// that the reminder and the editor read when the current folder holds no agenda
// (data/dossier_agenda.h).

#include <filesystem>
#include <string>

#include "messages.h"

namespace agenda {

// Makes `folder` (and its parents) when it does not exist, and says so; false after telling the
// user why it could not be made. A folder already there is left alone.
bool make_folder(const std::filesystem::path& folder, Messages& msg);

// Writes `folder` (absolute) into the setting file, atomically; empty on success, else the
// French reason.
std::string remember_folder(const std::filesystem::path& folder);

}  // namespace agenda
