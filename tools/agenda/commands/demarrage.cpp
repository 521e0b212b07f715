// demarrage activer|desactiver|etat: starting the reminder at login, in the agenda's folder,
// through the platform's own entry (StartupEntry: an XDG autostart entry of the user's on
// Linux, a shortcut in the Startup folder on Windows); activer also makes that folder when it is
// missing and remembers it as the one the user chose (files/chosen_folder.h).

#include <system_error>

#include "commands.h"
#include "files/autostart.h"
#include "files/chosen_folder.h"
#include "files/file_io.h"
#include "text/input.h"

namespace agenda {

int run_demarrage(Context& c) {
    const std::string action(
        c.line.positional.empty()
            ? "etat"
            : word_as_meant(c.line.positional[0], {"activer", "desactiver", "etat"}));
    if (action != "activer" && action != "desactiver" && action != "etat") {
        c.msg.error("« demarrage » attend activer, desactiver ou etat");
        return kUsage;
    }
    std::string why;
    const auto entry = StartupEntry::place(why);
    if (!entry) {
        c.msg.error(why);
        return kRefused;
    }
    const std::string kind = StartupEntry::kind();
    std::error_code ec;
    if (action == "etat") {
        if (!std::filesystem::exists(*entry, ec)) {
            c.out << "désactivé\n";
            return kSuccess;
        }
        auto folder = StartupEntry::folder(*entry);
        c.out << "activé : ravelot démarre à l'ouverture de session dans "
              << (folder ? *folder : std::string("(dossier non indiqué)")) << "\n";
        return kSuccess;
    }
    if (action == "desactiver") {
        if (!std::filesystem::remove(*entry, ec)) {
            if (ec) {
                c.msg.error("impossible de supprimer " + kind + " " + path_text(*entry) + " (" +
                            ec.message() + ")");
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
    if (!fits_an_entry(folder) || !fits_an_entry(path_text(*program))) {
        c.msg.error("le nom du dossier « " + printable(folder) +
                    " » contient des caractères de contrôle que " + kind + " ne peut pas porter");
        return kRefused;
    }
    if (!make_folder(c.folder, c.msg)) return kRefused;
    if (std::string failed = StartupEntry::write(*entry, *program, folder); !failed.empty()) {
        c.msg.error(failed);
        return kRefused;
    }
    // Remembered, so that the menus and a command typed elsewhere find the same agenda; the
    // entry works without it, so a setting that cannot be written is only a warning.
    if (std::string unsaid = remember_folder(c.folder); !unsaid.empty()) c.msg.warning(unsaid);
    c.msg.note(
        "démarrage à l'ouverture de session activé : ravelot annoncera les évènements "
        "de " +
        folder + " (" + path_text(*entry) + ")");
    return kSuccess;
}

}  // namespace agenda
