#include "settings.h"

#include <system_error>

#include "files/agenda_files.h"
#include "files/autostart.h"
#include "files/chosen_folder.h"
#include "files/file_io.h"
#include "text/input.h"

namespace agenda {

using rt::store::kOk;

std::optional<std::int32_t> read_interval(const std::filesystem::path& folder, Messages& msg) {
    AgendaFiles files(folder);
    if (!files.open_settings(Access::Read, msg)) {
        if (!files.missing()) return std::nullopt;
        return 0;
    }
    rt::store::File& f = files.settings();
    f.get(1);  // an empty file reads nothing: the interval is then 0, as for the reminder
    const std::int32_t v = files.store().error_code() == kOk ? files.rap.RAPPELS : 0;
    f.close();
    return v;
}

bool set_interval(const std::filesystem::path& folder, std::int32_t value, Messages& msg) {
    AgendaFiles files(folder);
    if (!files.open_settings(Access::Write, msg)) return false;
    if (!files.rewrite_settings(msg,
                                "le fichier RAPPELS est verrouillé par Rappelette en ce moment ; "
                                "réessayez dans un instant (rien n'a été modifié).",
                                [&](bool existed) {
                                    // A start stamp the reminder has just written is kept.
                                    if (!existed) files.rap = {};
                                    files.rap.RAPPELS = value;
                                })) {
        return false;
    }
    msg.note("intervalle réglé à " + interval_report(value));
    return true;
}

Parsed<std::int32_t> parse_interval(std::string_view utf8) { return parse_duration(utf8); }

std::string interval_report(std::int32_t hundredths) {
    if (hundredths == 0) {
        return "0 : pas de re-vérification (Rappelette s'arrête après ses annonces)";
    }
    if (hundredths < 0) {
        return hundredths_text(hundredths) +
               " : négatif, donc pas de re-vérification, comme 0 "
               "(Rappelette s'arrête après ses annonces)";
    }
    return format_duration(hundredths) + " (" + hundredths_text(hundredths) + ")";
}

std::string interval_words(std::int32_t hundredths) {
    if (hundredths <= 0) return "jamais";
    return "toutes les " + format_duration(hundredths);
}

std::optional<LoginStart> login_start(Messages& msg) {
    std::string why;
    const auto entry = StartupEntry::place(why);
    if (!entry) {
        msg.error(why);
        return std::nullopt;
    }
    std::error_code ec;
    LoginStart s;
    if (!std::filesystem::exists(*entry, ec)) return s;
    s.enabled = true;
    s.folder = StartupEntry::folder(*entry);
    return s;
}

bool enable_login_start(const Context& c) {
    std::string why;
    const auto entry = StartupEntry::place(why);
    if (!entry) {
        c.msg.error(why);
        return false;
    }
    const std::string kind = StartupEntry::kind();
    const auto program = reminder_program();
    if (!program) {
        c.msg.error(
            "ravelot est introuvable à côté de rappelette-agenda : installez les deux "
            "programmes ensemble");
        return false;
    }
    const std::string folder = path_text(c.folder);
    if (!fits_an_entry(folder) || !fits_an_entry(path_text(*program))) {
        c.msg.error("le nom du dossier « " + printable(folder) +
                    " » contient des caractères de contrôle que " + kind + " ne peut pas porter");
        return false;
    }
    if (!make_folder(c.folder, c.msg)) return false;
    if (std::string failed = StartupEntry::write(*entry, *program, folder); !failed.empty()) {
        c.msg.error(failed);
        return false;
    }
    // Remembered, so that the menus and a command typed elsewhere find the same agenda; the
    // entry works without it, so a setting that cannot be written is only a warning.
    if (std::string unsaid = remember_folder(c.folder); !unsaid.empty()) c.msg.warning(unsaid);
    c.msg.note(
        "démarrage à l'ouverture de session activé : ravelot annoncera les évènements "
        "de " +
        folder + " (" + path_text(*entry) + ")");
    return true;
}

bool disable_login_start(Messages& msg) {
    std::string why;
    const auto entry = StartupEntry::place(why);
    if (!entry) {
        msg.error(why);
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::remove(*entry, ec)) {
        if (ec) {
            msg.error("impossible de supprimer " + std::string(StartupEntry::kind()) + " " +
                      path_text(*entry) + " (" + ec.message() + ")");
            return false;
        }
        msg.note("le démarrage à l'ouverture de session n'était pas activé");
        return true;
    }
    msg.note("démarrage à l'ouverture de session désactivé (" + path_text(*entry) + " supprimé)");
    return true;
}

}  // namespace agenda
