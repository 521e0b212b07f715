/*
 * Creates the folder the user picked and records its path, as one UTF-8 line, in the user's
 * configuration folder.
 */
#include "chosen_folder.h"

#include <system_error>

#include "data/dossier_agenda.h"
#include "file_io.h"
#include "runtime/system/user_folders.h"

namespace agenda {

bool make_folder(const std::filesystem::path& folder, Messages& msg) {
    std::error_code ec;
    if (std::filesystem::exists(folder, ec)) return true;
    std::filesystem::create_directories(folder, ec);
    // is_directory() resets ec, so the message below gives the system's reason if there is one,
    // and otherwise says that the path is not a folder.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        msg.error("le dossier « " + path_text(folder) + " » n'a pas pu être créé (" +
                  (ec ? ec.message() : std::string("il n'est pas un dossier")) + ")");
        return false;
    }
    msg.note("le dossier « " + path_text(folder) + " » n'existait pas : il a été créé");
    return true;
}

std::string remember_folder(const std::filesystem::path& folder) {
    const auto config = rt::system::user_config_folder();
    if (!config) {
        return "aucun dossier de réglages n'est connu (ni XDG_CONFIG_HOME ni HOME ne donnent un "
               "dossier absolu) : le dossier de l'agenda n'est pas retenu";
    }
    std::error_code ec;
    // A failure here is not tested: the write that follows needs this folder and returns a French
    // reason when it is absent.
    std::filesystem::create_directories(*config, ec);
    return write_file_atomically(*config / rappelette::kFichierDossierChoisi,
                                 path_text(folder) + "\n");
}

}  // namespace agenda
