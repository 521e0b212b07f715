/*
 * Shared helpers of the commands: they warn about events that would never be announced or would be
 * announced earlier than expected, lay out text in columns, and open, read and compare agenda
 * records around a change. The warnings ask the reminder's own rules instead of restating them,
 * and come back as text that thin wrappers send to Messages. Column widths are counted in UTF-8
 * characters, not bytes. A change goes through open_to_change before read_record, which needs the
 * agenda open.
 */
#include "support.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "calendar/dates.h"
#include "calendar/preavis.h"
#include "commands/avant.h"
#include "files/undo.h"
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
    // With " a" the first non-blank is at 1, so "a" is tried alone and suggested if a rule
    // understands it. A code with no leading blank, or made of blanks only, gets no hint, nor does
    // one that stays unknown without them.
    std::size_t start = code.find_first_not_of(' ');
    if (start == 0 || start == std::string_view::npos) return {};
    if (meaning_of_code(code.substr(start)).recurrence == Recurrence::Never) return {};
    return " ; ce code commence par un blanc : écrivez « " + shown_store_text(code.substr(start)) +
           " » sans le blanc";
}

}  // namespace

// Returns nothing when the event can be announced. The causes are then tried from the narrowest:
// "r!" has its own explanation, any other unknown code comes next, and the serial is blamed last,
// once the code is known to be understood.
std::optional<std::string> never_announced_warning(std::int32_t serial, std::string_view code) {
    if (can_be_announced(serial, code)) return std::nullopt;
    if (rt::text::equal_padded(rt::text::to_lower(code), "r!")) {
        return "le code « r! » n'est compris par aucune règle de Rappelette : cet évènement "
               "ne sera jamais annoncé (r ne prend pas de « ! » ; un évènement annuel très "
               "important s'écrit a!)";
    }
    if (meaning_of_code(code).recurrence == Recurrence::Never) {
        return "le code « " + shown_store_text(code) +
               " » n'est compris par aucune règle de Rappelette : cet évènement ne sera "
               "jamais annoncé (codes : " +
               std::string(kCodeList) + ")" + leading_blank_hint(code) + notice_hint(code);
    }
    return "la série " + std::to_string(serial) +
           " n'est pas une date : cet évènement ne sera jamais annoncé (seul un "
           "évènement hebdomadaire, code h, se passe d'une vraie date)";
}

void warn_if_never_announced(Messages& msg, std::string_view where, std::int32_t serial,
                             std::string_view code) {
    if (auto w = never_announced_warning(serial, code))
        msg.warning(std::string(where) + " : " + *w);
}

// Several warnings may come back for one event, or none. Events that do not repeat, or that can
// never be announced, stop at the first test; never_announced_warning speaks for the latter.
std::vector<std::string> surprise_warnings(const Context& c, std::int32_t serial,
                                           std::string_view code) {
    using namespace rappelette;
    std::vector<std::string> said;
    const Recurrence r = meaning_of_code(code).recurrence;
    // The range test must stay ahead of JOUR_DE and MOIS_DE: a weekly event can be announced
    // without a real date, so can_be_announced alone does not prove that the serial has a day and
    // a month.
    if (r == Recurrence::Never || r == Recurrence::Once || !can_be_announced(serial, code) ||
        serial < SERIE_MIN || serial > SERIE_MAX) {
        return said;
    }
    const LONG day = JOUR_DE(serial), month = MOIS_DE(serial);
    if (r == Recurrence::Monthly && day >= 29) {
        // The months named are those too short for the day: 31 misses five of them, 30 only
        // February, and 29 February outside leap years.
        const char* months = day == 31   ? "février, avril, juin, septembre et novembre"
                             : day == 30 ? "février"
                                         : "février, sauf les années bissextiles";
        said.push_back("un évènement mensuel du " + std::to_string(day) +
                       " n'est pas annoncé les mois qui n'ont pas de " + std::to_string(day) +
                       " (" + months + ") : Rappelette ne l'avance pas au dernier jour du mois");
    }
    if (r == Recurrence::Yearly && day == 29 && month == 2) {
        said.push_back(
            "un évènement annuel du 29 février n'est annoncé que les années bissextiles "
            "(2028, 2032…) : Rappelette ne l'avance pas au 28 février");
    }
    const std::int32_t from = today(c);
    if (serial <= from) return said;
    // Only a day before the event's own date on which the rule fires makes an early announcement:
    // a yearly event dated later this year, or a weekly one dated within the week, has none.
    AGE_Enregistrement record{};
    record.DATEEVENEMENT = serial;
    // The rule's own days: the days of notice before each one are asked for, no surprise.
    record.UNIQUE = rappelette::CODE_SANS_PREAVIS(code);
    ReminderDay rules(c.now, c.long_date_pattern);
    // The span stops the day before the event. With today at serial 1000 and the event at 1010,
    // ten days are tried, 1000 to 1009; a result of 3 means 1003, and 0 means today.
    auto early = rules.first_due_day(record, from, static_cast<int>(serial - from));
    if (!early) return said;
    const char* rule = r == Recurrence::Yearly   ? "le jour et le mois"
                       : r == Recurrence::Weekly ? "le jour de la semaine"
                                                 : "le jour du mois";
    const std::string when =
        *early == 0 ? "dès aujourd'hui" : "dès le " + format_date(from + *early);
    said.push_back("cet évènement se répète : Rappelette l'annonce " + when +
                   ", avant sa date du " + format_date(serial) + " (ses règles ne comparent que " +
                   rule + ") ; pour une seule fois à cette date, prenez le code u");
    return said;
}

void warn_about_surprises(const Context& c, std::string_view where, std::int32_t serial,
                          std::string_view code) {
    for (const auto& w : surprise_warnings(c, serial, code)) {
        c.msg.warning(std::string(where) + " : " + w);
    }
}

std::string event_name(std::int32_t record) {
    return "évènement n\u00B0\u00A0" + std::to_string(record);
}

// Only the words built here pass through french_spacing; the event's own text is appended after
// the call, so that it is shown with the spacing its user gave it.
std::string event_sentence(std::int32_t record, const rappelette::AGE_Enregistrement& event) {
    return french_spacing("n\u00B0\u00A0" + std::to_string(record) + ", " +
                          when_words(event.DATEEVENEMENT, event.UNIQUE.view()) + ", « ") +
           shown_store_text(event.COMMENTAIRE.view()) + "\u00A0»";
}

// Compares the three fields without their padding, but with case: codes "A" and "a" count as
// different here, although the reminder's rules ignore case.
bool same_event(const rappelette::AGE_Enregistrement& a, const rappelette::AGE_Enregistrement& b) {
    return a.DATEEVENEMENT == b.DATEEVENEMENT && a.UNIQUE.trimmed() == b.UNIQUE.trimmed() &&
           a.COMMENTAIRE.trimmed() == b.COMMENTAIRE.trimmed();
}

std::string record_name(std::int32_t record) {
    return "EPHEMERI, enregistrement " + std::to_string(record);
}

std::string due_line(std::int32_t record, const ReminderDay::Due& due, std::string_view comment) {
    std::string number = std::to_string(record);
    // Right-aligned on five columns, as in the listing: 42 gets three blanks before it, and a
    // number of six digits or more is kept whole and pushes the line to the right.
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    return number + "  " + pad(due.when, 17) + pad(due.type, 9) + "  " +
           advance_heading(due.days_before) + shown_store_text(comment) +
           (due.important ? "  (très important)" : "");
}

// "Répétition" is 10 characters in 12 bytes, so a width of 22 adds 12 blanks. A byte that starts
// no valid sequence counts as one character, which also keeps the loop moving. Text longer than
// the width is never cut.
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

// Fills each line with as many words as fit: at width 12, "rendez-vous chez Paul" gives
// "rendez-vous" then "chez Paul". The width must be at least 1, since the cutting of long words
// advances by that many characters per pass.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
    // Characters, as (offset, length) in bytes, so that a cut never splits one.
    std::vector<std::string> lines;
    std::string line;
    std::size_t line_chars = 0;
    // Drops the blanks left at the end of the line before storing it. Both `line` and `line_chars`
    // are reset together, as the second must stay the character count of the first.
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
            --line_chars;
        }
        lines.push_back(line);
        line.clear();
        line_chars = 0;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            // Blanks are dropped at the start of a line and once it is full; those between two
            // words of the same line are all kept.
            if (line_chars > 0 && line_chars < width) {
                line += ' ';
                ++line_chars;
            }
            ++i;
            continue;
        }
        // The next word and its length in characters.
        std::size_t end = i, chars = 0;
        while (end < text.size() && text[end] != ' ') {
            std::size_t n = rt::text::utf8::sequence_length(text, end);
            end += n == 0 ? 1 : n;
            ++chars;
        }
        if (line_chars > 0 && line_chars + chars > width) flush();
        // A word longer than a whole line is cut where each line ends.
        while (chars > width) {
            // A word of 25 characters at width 10 gives two full lines, and its last 5 characters
            // begin the next, where other words may follow. `cut` moves by whole characters, while
            // `chars` keeps what remains of the word.
            std::size_t cut = i;
            for (std::size_t k = line_chars; k < width; ++k) {
                std::size_t n = rt::text::utf8::sequence_length(text, cut);
                cut += n == 0 ? 1 : n;
            }
            chars -= width - line_chars;
            line.append(text.substr(i, cut - i));
            line_chars = width;
            flush();
            i = cut;
        }
        line.append(text.substr(i, end - i));
        line_chars += chars;
        i = end;
    }
    // Empty text still gives one empty line: run_lister writes its newline per piece, so an event
    // without text would otherwise leave its row unfinished.
    if (!line.empty() || lines.empty()) flush();
    return lines;
}

// The date of `ajouter` or `modifier`: a date text, or a raw serial given with --serie.
Parsed<std::int32_t> date_or_serial(const std::string* date, const std::string* serial) {
    // A serial wins when both are given, and `date` is dereferenced without a test, so the caller
    // must pass at least one. The serial is returned as typed, without checking that it is a real
    // date.
    if (serial) {
        auto n = parse_integer(*serial);
        if (!n) return Parsed<std::int32_t>::fail("--serie : " + n.error);
        return n;
    }
    return parse_date(*date);
}

// Reads record `n` for a change; false after telling the user why not.
bool read_record(AgendaFiles& files, std::int32_t n, Messages& msg) {
    // On success the record stays loaded in `files` for the caller to use. On failure the count
    // tells the causes apart: number 15 in an agenda of 12 does not exist, while number 5 is there
    // but could not be read.
    files.agenda().get(n);
    if (files.store().error_code() == rt::store::kOk) return true;
    std::int32_t count = files.agenda().records();
    if (n > count) {
        msg.error(event_name(n) + " : il n'existe pas (l'agenda compte " + std::to_string(count) +
                  " évènement" + (count > 1 ? "s" : "") + ") ; « lister » donne les numéros.");
    } else {
        msg.error(event_name(n) + " : il ne peut pas être lu (" + files.last_error() + ").");
    }
    return false;
}

// Another program changed the agenda between the read of record `n` and its write: the number
// may now name another event, which must not be touched in its place.
std::string moved_meanwhile(std::int32_t n, std::string_view done) {
    return event_name(n) +
           " : un autre programme a changé l'agenda pendant cette commande (cet évènement, "
           "ou un autre supprimé avant lui, qui décale les numéros) ; pour ne pas toucher un "
           "autre évènement, rien n'a été " +
           std::string(done) + ". Vérifiez son numéro avec « lister », puis recommencez.";
}

// Opens the agenda to change record `n`, which a missing agenda cannot have: none is created.
bool open_to_change(AgendaFiles& files, std::int32_t n, Messages& msg) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone is not taken for a
    // missing agenda. Any other failure goes on to open_agenda, which is given `msg` too.
    if (std::filesystem::symlink_status(files.agenda().path(), ec).type() ==
        std::filesystem::file_type::not_found) {
        msg.error(event_name(n) +
                  " : il n'existe pas ; il n'y a pas encore d'agenda dans ce dossier "
                  "(« ajouter » ou « importer » en commencent un)");
        return false;
    }
    return files.open_agenda(Access::Write, msg);
}

void keep_for_undo(const Context& c, const UndoImage& image) {
    // An empty string means the image was kept. A failure is only a warning, so the command is not
    // stopped for want of an undo.
    if (std::string why = keep_undo_image(c.folder, image); !why.empty()) {
        c.msg.warning("« annuler » ne pourra pas défaire ce changement : " + why);
    }
}

// Taken from the command's own `c.now`, which surprise_warnings also gives to ReminderDay, so both
// work from the same day even if midnight passes meanwhile.
std::int32_t today(const Context& c) {
    return rappelette::SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
}

}  // namespace agenda
