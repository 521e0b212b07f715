// rattrapage: how many days back the first run of a day looks for what fell due while the
// computer stayed off, in record 2 of RAPPELS (with the day of the reminder's last run).

#include "calendar/rattrapage.h"

#include "calendar/dates.h"
#include "commands.h"
#include "commands/rattrapage.h"
#include "files/agenda_files.h"
#include "text/input.h"

namespace agenda {

namespace {

using rappelette::RATTRAPAGE_MAX;
using rt::store::kOk;

std::string shown(std::int32_t days) {
    if (days < 1 || days > RATTRAPAGE_MAX) {
        return "0 : pas de rattrapage (les jours où Rappelette n'a pas été lancée ne sont pas "
               "annoncés)";
    }
    return std::to_string(days) + (days == 1 ? " jour" : " jours") +
           " : au premier lancement d'un jour, Rappelette annonce aussi ce qui est tombé les "
           "jours où elle n'a pas été lancée, jusqu'à " +
           std::to_string(days) + (days == 1 ? " jour" : " jours") + " en arrière";
}

bool is_on(std::int32_t days) { return days >= 1 && days <= RATTRAPAGE_MAX; }

}  // namespace

std::string look_back_words(AgendaFiles& files, std::int32_t count) {
    if (count < 2) return {};
    std::string words;
    files.settings().get(2);
    if (files.store().error_code() == kOk) {
        const std::int32_t days = files.rap.RAPPELS;
        words = is_on(days)
                    ? " ; rattrapage sur " + std::to_string(days) + (days == 1 ? " jour" : " jours")
                    : " ; pas de rattrapage";
    }
    if (count > 2) {
        words += " ; " + std::to_string(count - 2) +
                 " enregistrement(s) en plus, que Rappelette ne lit pas";
    }
    return words;
}

int run_rattrapage(Context& c) {
    const bool setting = !c.line.positional.empty();
    std::int32_t value = 0;
    if (setting) {
        auto v = parse_integer(c.line.positional[0]);
        if (!v || *v < 0 || *v > RATTRAPAGE_MAX) {
            c.msg.error("« " + printable(c.line.positional[0]) +
                        " » : donnez un nombre de jours de 0 (pas de rattrapage) à " +
                        std::to_string(RATTRAPAGE_MAX));
            return kUsage;
        }
        value = *v;
    }

    AgendaFiles files(c.folder);
    if (!files.open_settings(setting ? Access::Write : Access::Read, c.msg)) {
        if (!files.missing()) return kRefused;
        c.out << shown(0) << '\n';
        return kSuccess;
    }
    rt::store::File& f = files.settings();
    if (!setting) {
        f.get(2);  // settings of one record have no rattrapage
        const std::int32_t v = files.store().error_code() == kOk ? files.rap.RAPPELS : 0;
        f.close();
        c.out << shown(v) << '\n';
        return kSuccess;
    }
    const std::int32_t today = rappelette::SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
    if (!files.rewrite_settings(2, c.msg,
                                "le fichier RAPPELS est verrouillé par Rappelette en ce moment ; "
                                "réessayez dans un instant (rien n'a été modifié).",
                                [&](bool existed) {
                                    // Turned on now, it looks back from today on: the days
                                    // before were not asked for. The day the reminder stamped
                                    // while it was on is kept.
                                    if (!existed || !is_on(files.rap.RAPPELS)) {
                                        files.rap.DEMARRAGE = today;
                                    }
                                    files.rap.RAPPELS = value;
                                })) {
        return kRefused;
    }
    c.msg.note("rattrapage réglé à " + shown(value));
    return kSuccess;
}

}  // namespace agenda
