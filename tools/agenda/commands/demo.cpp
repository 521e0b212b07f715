// demo: a small agenda that shows every kind of event, with some due today, and settings that
// let the reminder end after its announcements.

#include <span>
#include <vector>

#include "calendar/dates.h"
#include "chime.h"
#include "commands.h"
#include "files/agenda_files.h"
#include "files/file_io.h"
#include "support.h"
#include "text/user_text.h"

namespace agenda {

namespace {

using namespace rappelette;
using rt::store::kOk;

struct Sample {
    LONG serial;
    std::string_view code;
    std::string_view text;  // UTF-8
};

// The same day and month in an earlier year that has it (29 February needs a leap year).
LONG same_day_years_before(LONG year, LONG month, LONG day, LONG years) {
    for (LONG y = year - years; y >= 1801; --y) {
        if (LONG s = SERIE_DE_DATE(y, month, day)) return s;
    }
    return SERIE_DE_DATE(year, month, day);
}

}  // namespace

int run_demo(Context& c) {
    LONG today = SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
    LONG y = c.now.year, m = c.now.month, d = c.now.day;
    if (today == 0) {
        c.msg.error("la date du jour est hors de 1801 à 9999");
        return kRefused;
    }
    LONG other_day = d == 1 ? 15 : 1;
    const std::vector<Sample> samples{
        {today, "u", "Rendez-vous chez le dentiste à 15 h"},
        {today + 1, "u", "Réunion des parents d'élèves à 18 h"},
        {same_day_years_before(y, m, d, 20), "a!", "Anniversaire de Mamie : l'appeler avant midi"},
        {today - 7, "h", "Sortir les poubelles et le bac de tri"},
        {SERIE_DE_DATE(y, 1, d), "m", "Payer le loyer"},
        {SERIE_DE_DATE(y, 1, other_day), "m", "Relever le compteur d'eau"},
        {SERIE_DE_DATE(2000, 7, 14), "r", "Fête nationale : défilé à la télévision"},
    };

    // The sample lands whole or not at all: the settings first, then every event in one
    // change. A run cut in between leaves an agenda still empty, which the next run fills.
    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, c.msg)) return kRefused;
    std::int32_t present = files.agenda().records();
    if (present > 0) {
        files.agenda().close();
        c.msg.error("EPHEMERI : ce dossier a déjà un agenda (" + std::to_string(present) +
                    " évènement(s)) ; « demo » n'écrit que dans un agenda vide. Donnez un dossier "
                    "neuf avec --dossier.");
        return kRefused;
    }
    std::vector<AGE_Enregistrement> records;
    for (const Sample& s : samples) {
        AGE_Enregistrement& r = records.emplace_back();
        r.DATEEVENEMENT = s.serial;
        r.UNIQUE = s.code;
        r.COMMENTAIRE = to_store_text(s.text).value.value_or("");
    }

    if (!files.open_settings(Access::Write, c.msg)) return kRefused;
    if (!files.rewrite_settings(c.msg,
                                "le fichier RAPPELS est verrouillé par Rappelette en ce moment ; "
                                "réessayez dans un instant (rien n'a été écrit).",
                                [&](bool) { files.rap = {}; })) {
        return kRefused;
    }
    files.agenda().add_all(std::as_bytes(std::span(records)));
    if (files.store().error_code() != kOk) {
        c.msg.error("EPHEMERI : l'exemple n'a pas pu être écrit (" +
                    files.last_error(files.agenda(), true) + ") ; l'agenda est resté vide.");
        return kRefused;
    }
    files.agenda().close();

    // The greeting sound, unless the folder has one of its own already.
    const auto sound = c.folder / "ravelot.wav";
    std::error_code ec;
    if (!std::filesystem::exists(sound, ec)) {
        const auto wav = chime::ravelot_wav();
        const std::string why = write_file_atomically(
            sound, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
        if (!why.empty()) c.msg.warning(why);
    }
    c.msg.note("agenda d'exemple écrit dans " + path_text(c.folder) + " : " +
               std::to_string(samples.size()) +
               " évènements, dont plusieurs dus aujourd'hui, et le son ravelot.wav ; pas de "
               "re-vérification. Lancez ravelot dans ce dossier pour les voir annoncés.");
    return kSuccess;
}

}  // namespace agenda
