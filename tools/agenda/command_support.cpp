#include "command_support.h"

#include "input.h"
#include "lines.h"
#include "reminder_rules.h"
#include "startup/dates.h"
#include "user_text.h"

namespace agenda {

void warn_if_never_announced(Messages& msg, std::string_view where, std::int32_t serial,
                             std::string_view code) {
    if (can_be_announced(serial, code)) return;
    std::string prefix = std::string(where) + " : ";
    if (meaning_of_code(code).recurrence == Recurrence::Never) {
        msg.warning(prefix + "le code « " + shown_store_text(code) +
                    " » n'est compris par aucune règle de Rappelette : cet évènement ne sera "
                    "jamais annoncé (codes : u, a, r, h, m, et u!, a!, h!, m! pour un "
                    "évènement très important)");
    } else {
        msg.warning(prefix + "la série " + std::to_string(serial) +
                    " n'est pas une date : cet évènement ne sera jamais annoncé (seul un "
                    "évènement hebdomadaire, code h, se passe d'une vraie date)");
    }
}

std::string describe(const rappelette::AGE_Enregistrement& r) {
    return format_date(r.DATEEVENEMENT) + "  " + shown_store_text(r.UNIQUE.view()) + "  « " +
           shown_store_text(r.COMMENTAIRE.view()) + " »";
}

std::string record_name(std::int32_t record) {
    return "EPHEMERI, enregistrement " + std::to_string(record);
}

std::string due_line(std::int32_t record, const ReminderDay::Due& due, std::string_view comment) {
    std::string number = std::to_string(record);
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    return number + "  " + pad(due.when, 17) + pad(due.type, 9) + "  " + shown_store_text(comment) +
           (due.important ? "  (très important)" : "");
}

std::string pad(std::string_view text, std::size_t width) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8_sequence_length(text, i);
        i += n == 0 ? 1 : n;
        ++chars;
    }
    // At least one blank, so that a column never runs into the next.
    std::string out(text);
    out.append(chars < width ? width - chars : 1, ' ');
    return out;
}

}  // namespace agenda
