/*
 * Reads and changes the reminder's settings kept in RAPPELS, and its start at login. An access to
 * RAPPELS goes through an AgendaFiles opened for that one call, so no state is carried from one
 * call to the next; the field files.rap.RAPPELS holds the interval in record 1 and the days of
 * look back in record 2. Failures are told through the messages, then returned as false or an
 * empty optional. The login functions first ask StartupEntry for the entry's place and stop when
 * it has none.
 */
#include "settings.h"

#include <system_error>

#include "calendar/dates.h"
#include "calendar/rattrapage.h"
#include "files/agenda_files.h"
#include "files/autostart.h"
#include "files/chosen_folder.h"
#include "files/file_io.h"
#include "text/input.h"

namespace agenda {

using rappelette::RATTRAPAGE_MAX;
using rt::store::kOk;

std::optional<std::int32_t> read_interval(const std::filesystem::path& folder, Messages& msg) {
    AgendaFiles files(folder);
    if (!files.open_settings(Access::Read, msg)) {
        // A missing file is a valid state that reads as 0; another failure to open gives the empty
        // optional, so callers must keep the two apart.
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
                                    // This one field is replaced in the record already held in
                                    // files.rap, which is how the others survive; a record that
                                    // did not exist is cleared first.
                                    files.rap.RAPPELS = value;
                                })) {
        return false;
    }
    msg.note("intervalle réglé à " + interval_report(value));
    return true;
}

std::optional<std::int32_t> read_look_back(const std::filesystem::path& folder, Messages& msg) {
    AgendaFiles files(folder);
    if (!files.open_settings(Access::Read, msg)) {
        if (!files.missing()) return std::nullopt;
        return 0;
    }
    rt::store::File& f = files.settings();
    f.get(2);  // settings of one record have no look back
    // The error code has to be looked at before files.rap is used: after a failed get, the field
    // cannot be taken for this record's value.
    const std::int32_t v = files.store().error_code() == kOk ? files.rap.RAPPELS : 0;
    f.close();
    return v;
}

// Both ends count: 1 and 365 are on, while 0, a negative number or 366 are off, even when stored.
bool look_back_is_on(std::int32_t days) { return days >= 1 && days <= RATTRAPAGE_MAX; }

bool set_look_back(const Context& c, std::int32_t days) {
    AgendaFiles files(c.folder);
    if (!files.open_settings(Access::Write, c.msg)) return false;
    const std::int32_t today = rappelette::SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
    if (!files.rewrite_settings(2, c.msg,
                                "le fichier RAPPELS est verrouillé par Rappelette en ce moment ; "
                                "réessayez dans un instant (rien n'a été modifié).",
                                [&](bool existed) {
                                    // Turned on now, it looks back from today on: the days
                                    // before were not asked for. The day the reminder stamped
                                    // while it was on is kept.
                                    if (!existed || !look_back_is_on(files.rap.RAPPELS)) {
                                        // Going from 0 to 7 stamps today; going from 7 to 30 keeps
                                        // the stamp; going from 7 to 0 and later back to 7 stamps
                                        // the later day, since the stored 0 counts as off.
                                        files.rap.DEMARRAGE = today;
                                    }
                                    files.rap.RAPPELS = days;
                                })) {
        return false;
    }
    c.msg.note("rattrapage réglé à " + look_back_report(days));
    return true;
}

Parsed<std::int32_t> parse_look_back(std::string_view utf8) {
    auto v = parse_integer(utf8);
    // The test of v comes first, as *v may be read only when the parse succeeded; text that is no
    // integer, -1 and 366 all get this same message.
    if (!v || *v < 0 || *v > RATTRAPAGE_MAX) {
        return Parsed<std::int32_t>::fail("« " + printable(utf8) +
                                          " » : donnez un nombre de jours de 0 (pas de "
                                          "rattrapage) à " +
                                          std::to_string(RATTRAPAGE_MAX));
    }
    return v;
}

std::string look_back_report(std::int32_t days) {
    // Stored values out of range, such as -3 or 400, are worded as 0 because they have the same
    // effect.
    if (!look_back_is_on(days)) {
        return "0 : pas de rattrapage (les jours où Rappelette n'a pas été lancée ne sont pas "
               "annoncés)";
    }
    return std::to_string(days) + (days == 1 ? " jour" : " jours") +
           " : au premier lancement d'un jour, Rappelette annonce aussi ce qui est tombé les "
           "jours où elle n'a pas été lancée, jusqu'à " +
           std::to_string(days) + (days == 1 ? " jour" : " jours") + " en arrière";
}

Parsed<std::int32_t> parse_interval(std::string_view utf8) { return parse_duration(utf8); }

std::string interval_report(std::int32_t hundredths) {
    if (hundredths == 0) {
        return "0 : pas de re-vérification (Rappelette s'arrête après ses annonces)";
    }
    // A negative interval acts as 0, but its stored value is shown first so that the user sees
    // what the file holds.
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
    // An absent entry is an answer, not a failure: the default LoginStart says disabled and names
    // no folder.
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
    // The folder and the program's path both go into the entry, so both are checked before
    // anything is written.
    if (!fits_an_entry(folder) || !fits_an_entry(path_text(*program))) {
        c.msg.error("le nom du dossier « " + printable(folder) +
                    " » contient des caractères de contrôle que " + kind + " ne peut pas porter");
        return false;
    }
    if (!make_folder(c.folder, c.msg)) return false;
    // write answers with the reason of a failure, so an empty string means success.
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
    // remove returns false both when there was no entry and when it failed; the error code tells
    // them apart. An absent entry is already what was asked for, so it counts as success.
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
