// demarrage activer|desactiver|etat: starting the reminder at login, in the agenda's folder,
// through the platform's own entry (StartupEntry: an XDG autostart entry of the user's on
// Linux, a shortcut in the Startup folder on Windows); activer also makes that folder when it is
// missing and remembers it as the one the user chose (files/chosen_folder.h).

#include "commands.h"
#include "operations/settings.h"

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
    if (action == "activer") return enable_login_start(c) ? kSuccess : kRefused;
    if (action == "desactiver") return disable_login_start(c.msg) ? kSuccess : kRefused;
    const auto state = login_start(c.msg);
    if (!state) return kRefused;
    if (!state->enabled) {
        c.out << "désactivé\n";
        return kSuccess;
    }
    c.out << "activé : ravelot démarre à l'ouverture de session dans "
          << (state->folder ? *state->folder : std::string("(dossier non indiqué)")) << "\n";
    return kSuccess;
}

}  // namespace agenda
