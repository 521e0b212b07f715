// rattrapage: how many days back the first run of a day looks for what fell due while the
// computer stayed off, in record 2 of RAPPELS (with the day of the reminder's last run).

#include "commands/rattrapage.h"

#include "commands.h"
#include "files/agenda_files.h"
#include "operations/settings.h"

namespace agenda {

namespace {

using rt::store::kOk;

}  // namespace

std::string look_back_words(AgendaFiles& files, std::int32_t count) {
    if (count < 2) return {};
    std::string words;
    files.settings().get(2);
    if (files.store().error_code() == kOk) {
        const std::int32_t days = files.rap.RAPPELS;
        words = look_back_is_on(days)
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
    if (c.line.positional.empty()) {
        const auto days = read_look_back(c.folder, c.msg);
        if (!days) return kRefused;
        c.out << look_back_report(*days) << '\n';
        return kSuccess;
    }
    const auto days = parse_look_back(c.line.positional[0]);
    if (!days) {
        c.msg.error(days.error);
        return kUsage;
    }
    return set_look_back(c, *days) ? kSuccess : kRefused;
}

}  // namespace agenda
