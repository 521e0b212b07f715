/*
 * Gives the commands their shared wording: warnings about events whose announcements will be
 * missing or surprising, and the text and columns in which events are shown. Both warning
 * functions only write to the Messages they receive and return no verdict, so the caller carries
 * on either way. warn_about_surprises stays silent for whatever can_be_announced rejects, which is
 * the case warn_if_never_announced reports, so one event never gets both kinds. Stored codes and
 * comments go through shown_store_text before they join a message or a listing.
 */
#include "command_support.h"

#include "calendar/dates.h"
#include "input.h"
#include "lines.h"
#include "reminder_rules.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"
#include "user_text.h"

namespace agenda {

namespace {

// " ; ce code commence par un blanc" when the code would be understood without its leading blanks.
std::string leading_blank_hint(std::string_view code) {
    std::size_t start = code.find_first_not_of(' ');
    // npos means the code is empty or all blanks; it has to leave here, because substr(npos) would
    // throw.
    if (start == 0 || start == std::string_view::npos) return {};
    // The hint is given only if dropping the blanks is enough: for " a", start is 1 and the rest,
    // "a", has a rule.
    if (meaning_of_code(code.substr(start)).recurrence == Recurrence::Never) return {};
    return " ; ce code commence par un blanc : écrivez « " + shown_store_text(code.substr(start)) +
           " » sans le blanc";
}

}  // namespace

void warn_if_never_announced(Messages& msg, std::string_view where, std::int32_t serial,
                             std::string_view code) {
    if (can_be_announced(serial, code)) return;
    std::string prefix = std::string(where) + " : ";
    // Tested before the general case below, which would otherwise take "r!" and lose the advice to
    // write a!. Lowercasing lets "R!" match too.
    if (rt::text::equal_padded(rt::text::to_lower(code), "r!")) {
        msg.warning(prefix +
                    "le code « r! » n'est compris par aucune règle de Rappelette : cet évènement "
                    "ne sera jamais annoncé (r ne prend pas de « ! » ; un évènement annuel très "
                    "important s'écrit a!)");
    } else if (meaning_of_code(code).recurrence == Recurrence::Never) {
        msg.warning(prefix + "le code « " + shown_store_text(code) +
                    " » n'est compris par aucune règle de Rappelette : cet évènement ne sera "
                    "jamais annoncé (codes : " +
                    std::string(kCodeList) + ")" + leading_blank_hint(code));
    } else {
        // The code itself has a rule here, so what can_be_announced rejected is the serial.
        msg.warning(prefix + "la série " + std::to_string(serial) +
                    " n'est pas une date : cet évènement ne sera jamais annoncé (seul un "
                    "évènement hebdomadaire, code h, se passe d'une vraie date)");
    }
}

void warn_about_surprises(Messages& msg, std::string_view where, std::int32_t serial,
                          std::string_view code, std::int32_t today) {
    using namespace rappelette;
    const Recurrence r = meaning_of_code(code).recurrence;
    // The range test is needed besides can_be_announced: a weekly event can be announced without a
    // real date, and JOUR_DE and MOIS_DE below must only see serials from SERIE_MIN to SERIE_MAX.
    if (r == Recurrence::Never || r == Recurrence::Once || !can_be_announced(serial, code) ||
        serial < SERIE_MIN || serial > SERIE_MAX) {
        return;
    }
    const std::string prefix = std::string(where) + " : ";
    const LONG day = JOUR_DE(serial), month = MOIS_DE(serial);
    // Days up to 28 exist in each month. An event on the 30th misses only February, one on the
    // 31st misses five months.
    if (r == Recurrence::Monthly && day >= 29) {
        const char* months = day == 31   ? "février, avril, juin, septembre et novembre"
                             : day == 30 ? "février"
                                         : "février, sauf les années bissextiles";
        msg.warning(prefix + "un évènement mensuel du " + std::to_string(day) +
                    " n'est pas annoncé les mois qui n'ont pas de " + std::to_string(day) + " (" +
                    months + ") : Rappelette ne l'avance pas au dernier jour du mois");
    }
    if (r == Recurrence::Yearly && day == 29 && month == 2) {
        msg.warning(prefix +
                    "un évènement annuel du 29 février n'est annoncé que les années bissextiles "
                    "(2028, 2032 ...) : Rappelette ne l'avance pas au 28 février");
    }
    // Independent of the warnings above: a monthly event whose date is a future 31st gets both. A
    // date equal to today is not ahead, so it gets none.
    if (serial > today) {
        const char* rule = r == Recurrence::Yearly   ? "le jour et le mois"
                           : r == Recurrence::Weekly ? "le jour de la semaine"
                                                     : "le jour du mois";
        msg.warning(prefix +
                    "cet évènement se répète : Rappelette l'annonce dès maintenant, sans "
                    "attendre le " +
                    format_date(serial) + " (ses règles ne comparent que " + rule +
                    ") ; pour une seule fois à cette date, prenez le code u");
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
    // Right-aligns the number in five columns: 42 gets three blanks in front. The test also keeps
    // the unsigned subtraction from wrapping; a longer number is kept whole and shifts its line.
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    return number + "  " + pad(due.when, 17) + pad(due.type, 9) + "  " + shown_store_text(comment) +
           (due.important ? "  (très important)" : "");
}

// Width is counted in UTF-8 sequences, not bytes, so accented text lines up: "été" is 5 bytes but
// 3 characters, and a width of 9 adds 6 blanks. Text is never shortened.
std::string pad(std::string_view text, std::size_t width) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8_sequence_length(text, i);
        // A length of 0 still advances by one byte, otherwise the loop would never end; that byte
        // counts as one character.
        i += n == 0 ? 1 : n;
        ++chars;
    }
    // At least one blank, so that a column never runs into the next.
    std::string out(text);
    out.append(chars < width ? width - chars : 1, ' ');
    return out;
}

}  // namespace agenda
