// intervalle: the re-check interval RAP:RAPPELS, in record 1 of RAPPELS.

#include "commands.h"
#include "files/agenda_files.h"
#include "text/input.h"

namespace agenda {

namespace {

using rt::store::kOk;

std::string shown(std::int32_t hundredths) {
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

}  // namespace

int run_intervalle(Context& c) {
    const std::string* raw = c.line.value("centiemes");
    bool setting = raw || !c.line.positional.empty();
    if (raw && !c.line.positional.empty()) {
        c.msg.error("donnez une DUREE ou --centiemes, pas les deux");
        return kUsage;
    }
    std::int32_t value = 0;
    if (setting) {
        auto v = raw ? parse_integer(*raw) : parse_duration(c.line.positional[0]);
        if (!v) {
            c.msg.error((raw ? "--centiemes : " : "") + v.error);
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
        f.get(1);  // an empty file reads nothing: the interval is then 0, as for the reminder
        std::int32_t v = files.store().error_code() == kOk ? files.rap.RAPPELS : 0;
        f.close();
        c.out << shown(v) << '\n';
        return kSuccess;
    }
    if (!files.rewrite_settings(c.msg,
                                "le fichier RAPPELS est verrouillé par Rappelette en ce moment ; "
                                "réessayez dans un instant (rien n'a été modifié).",
                                [&](bool existed) {
                                    // A start stamp the reminder has just written is kept.
                                    if (!existed) files.rap = {};
                                    files.rap.RAPPELS = value;
                                })) {
        return kRefused;
    }
    c.msg.note("intervalle réglé à " + shown(value));
    return kSuccess;
}

}  // namespace agenda
