/*
 * Builds one UTF-8 message from the two folder paths, converts it to the code page the box is
 * given, and shows it with a single OK button. It initialises the interface itself, as DEBUT does.
 */
#include "startup/sans_agenda.h"

#include <string>

#include "runtime/runtime.h"
#include "runtime/text/cp1252.h"
#include "calendar/reglages.h"

namespace rappelette {

namespace {

// u8string yields char8_t units; copying them byte for byte lets the path join the UTF-8 text
// around it.
std::string en_texte(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace

void DIRE_SANS_AGENDA(const std::filesystem::path& courant, const std::filesystem::path& dossier) {
    std::string ou;
    // Paths compare as written, without looking at the disk: "." and its absolute form count as
    // two folders, and both are then named.
    if (dossier.empty() || dossier == courant) {
        ou = "Rappelette n'a pas trouvé d'agenda dans le dossier « " + en_texte(courant) + " ».";
    } else {
        ou = "Rappelette n'a trouvé d'agenda ni dans le dossier courant « " + en_texte(courant) +
             " », ni dans le dossier de l'agenda « " + en_texte(dossier) + " ».";
    }
    const std::string texte =
        ou +
        "\n\nPour en commencer un, ouvrez « Agenda Rappelette » dans le menu, ou tapez dans un "
        "terminal :\n    rappelette-agenda ajouter 25/12/2025 a \"Noël\"\n"
        "(rappelette-agenda demo écrit un agenda d'exemple).";
    auto& r = rt::runtime();
    r.ui->init();
    APPLIQUER_REGLAGES();
    // A name the code page cannot hold comes through as far as it can: the box is told anyway.
    const std::string cp = rt::text::from_utf8(texte).value_or(
        rt::text::from_utf8("Rappelette n'a pas trouvé d'agenda.").value_or(""));
    r.ui->message_box(cp, "Rappelette", rt::ui::Icon::Exclamation, rt::ui::kOk, rt::ui::kOk,
                      rt::ui::kModalApplication);
}

}  // namespace rappelette
