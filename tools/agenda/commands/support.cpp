#include "support.h"

#include <filesystem>
#include <system_error>

#include "calendar/dates.h"
#include "formats/lines.h"
#include "reminder_rules.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

namespace {

// " ; ce code commence par un blanc" when the code would be understood without its leading blanks.
std::string leading_blank_hint(std::string_view code) {
    std::size_t start = code.find_first_not_of(' ');
    if (start == 0 || start == std::string_view::npos) return {};
    if (meaning_of_code(code.substr(start)).recurrence == Recurrence::Never) return {};
    return " ; ce code commence par un blanc : écrivez « " + shown_store_text(code.substr(start)) +
           " » sans le blanc";
}

}  // namespace

void warn_if_never_announced(Messages& msg, std::string_view where, std::int32_t serial,
                             std::string_view code) {
    if (can_be_announced(serial, code)) return;
    std::string prefix = std::string(where) + " : ";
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
        msg.warning(prefix + "la série " + std::to_string(serial) +
                    " n'est pas une date : cet évènement ne sera jamais annoncé (seul un "
                    "évènement hebdomadaire, code h, se passe d'une vraie date)");
    }
}

void warn_about_surprises(Messages& msg, std::string_view where, std::int32_t serial,
                          std::string_view code, std::int32_t today) {
    using namespace rappelette;
    const Recurrence r = meaning_of_code(code).recurrence;
    if (r == Recurrence::Never || r == Recurrence::Once || !can_be_announced(serial, code) ||
        serial < SERIE_MIN || serial > SERIE_MAX) {
        return;
    }
    const std::string prefix = std::string(where) + " : ";
    const LONG day = JOUR_DE(serial), month = MOIS_DE(serial);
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
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    return number + "  " + pad(due.when, 17) + pad(due.type, 9) + "  " + shown_store_text(comment) +
           (due.important ? "  (très important)" : "");
}

std::string pad(std::string_view text, std::size_t width) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = rt::text::utf8::sequence_length(text, i);
        i += n == 0 ? 1 : n;
        ++chars;
    }
    // At least one blank, so that a column never runs into the next.
    std::string out(text);
    out.append(chars < width ? width - chars : 1, ' ');
    return out;
}

// The date of `ajouter` or `modifier`: a date text, or a raw serial given with --serie.
Parsed<std::int32_t> date_or_serial(const std::string* date, const std::string* serial) {
    if (serial) {
        auto n = parse_integer(*serial);
        if (!n) return Parsed<std::int32_t>::fail("--serie : " + n.error);
        return n;
    }
    return parse_date(*date);
}

// Reads record `n` for a change; false after telling the user why not.
bool read_record(AgendaFiles& files, std::int32_t n, Messages& msg) {
    files.agenda().get(n);
    if (files.store().error_code() == rt::store::kOk) return true;
    std::int32_t count = files.agenda().records();
    if (n > count) {
        msg.error(record_name(n) + " : il n'existe pas (l'agenda compte " + std::to_string(count) +
                  " enregistrement" + (count > 1 ? "s" : "") + ") ; « lister » donne les numéros.");
    } else {
        msg.error(record_name(n) + " : il ne peut pas être lu (" + files.last_error() + ").");
    }
    return false;
}

// Another program changed the agenda between the read of record `n` and its write: the number
// may now name another event, which must not be touched in its place.
std::string moved_meanwhile(std::int32_t n, std::string_view done) {
    return record_name(n) +
           " : un autre programme a changé l'agenda pendant cette commande (cet enregistrement, "
           "ou un autre supprimé avant lui, qui décale les numéros) ; pour ne pas toucher un "
           "autre évènement, rien n'a été " +
           std::string(done) + ". Vérifiez son numéro avec « lister », puis recommencez.";
}

// Opens the agenda to change record `n`, which a missing agenda cannot have: none is created.
bool open_to_change(AgendaFiles& files, std::int32_t n, Messages& msg) {
    std::error_code ec;
    if (std::filesystem::symlink_status(files.agenda().path(), ec).type() ==
        std::filesystem::file_type::not_found) {
        msg.error(record_name(n) +
                  " : il n'existe pas ; il n'y a pas encore d'agenda dans ce dossier "
                  "(« ajouter » ou « importer » en commencent un)");
        return false;
    }
    return files.open_agenda(Access::Write, msg);
}

std::int32_t today(const Context& c) {
    return rappelette::SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
}

}  // namespace agenda
