// demarrage activer|desactiver|etat: starting the reminder at login, in the agenda's folder,
// through an XDG autostart entry of the user's; activer also remembers that folder as the one
// the user chose (files/chosen_folder.h) and makes it when it is missing.

#include <system_error>

#include "commands.h"
#include "files/autostart.h"
#include "files/chosen_folder.h"
#include "files/file_io.h"
#include "text/input.h"

namespace agenda {

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;

}  // namespace

int run_demarrage(Context& c) {
#ifdef _WIN32
    c.msg.error(
        "« demarrage » règle l'ouverture de session d'un bureau Linux ; sous Windows, "
        "l'installateur de Rappelette s'en charge.");
    return kRefused;
#else
    const std::string action = c.line.positional.empty() ? "etat" : c.line.positional[0];
    if (action != "activer" && action != "desactiver" && action != "etat") {
        c.msg.error("« demarrage » attend activer, desactiver ou etat");
        return kUsage;
    }
    const auto entry = autostart_entry_path();
    if (!entry) {
        c.msg.error(
            "ni XDG_CONFIG_HOME ni HOME ne donnent un dossier absolu : l'entrée de "
            "démarrage n'a pas de place");
        return kRefused;
    }
    std::error_code ec;
    if (action == "etat") {
        if (!std::filesystem::exists(*entry, ec)) {
            c.out << "désactivé\n";
            return kSuccess;
        }
        auto text = read_file_capped(*entry, kMaxEntryBytes);
        auto folder = text.value ? autostart_folder(*text.value) : std::nullopt;
        c.out << "activé : ravelot démarre à l'ouverture de session dans "
              << (folder ? *folder : std::string("(dossier non indiqué)")) << "\n";
        return kSuccess;
    }
    if (action == "desactiver") {
        if (!std::filesystem::remove(*entry, ec)) {
            if (ec) {
                c.msg.error("l'entrée de démarrage " + path_text(*entry) +
                            " n'a pas pu être supprimée (" + ec.message() + ")");
                return kRefused;
            }
            c.msg.note("le démarrage à l'ouverture de session n'était pas activé");
            return kSuccess;
        }
        c.msg.note("démarrage à l'ouverture de session désactivé (" + path_text(*entry) +
                   " supprimé)");
        return kSuccess;
    }
    const auto program = reminder_program();
    if (!program) {
        c.msg.error(
            "ravelot est introuvable à côté de rappelette-agenda : installez les deux "
            "programmes ensemble");
        return kRefused;
    }
    const std::string folder = path_text(c.folder);
    const std::string exe = path_text(*program);
    if (!fits_an_entry(folder) || !fits_an_entry(exe)) {
        c.msg.error("le nom du dossier « " + printable(folder) +
                    " » contient des caractères de contrôle qu'une entrée de démarrage ne "
                    "peut pas porter");
        return kRefused;
    }
    if (!make_folder(c.folder, c.msg)) return kRefused;
    std::filesystem::create_directories(entry->parent_path(), ec);
    if (std::string why = write_file_atomically(*entry, autostart_entry(exe, folder));
        !why.empty()) {
        c.msg.error(why);
        return kRefused;
    }
    // Remembered, so that the menus and a command typed elsewhere find the same agenda; the
    // entry works without it, so a setting that cannot be written is only a warning.
    if (std::string why = remember_folder(c.folder); !why.empty()) c.msg.warning(why);
    c.msg.note(
        "démarrage à l'ouverture de session activé : ravelot annoncera les évènements "
        "de " +
        folder + " (" + path_text(*entry) + ")");
    return kSuccess;
#endif
}

}  // namespace agenda
