/*
 * Reads iCalendar text into agenda events, working on one logical line and one event at a time.
 * read() joins folded physical lines; its `take` parses each finished line, follows the nesting of
 * components on a stack and gathers the properties of the open VEVENT in an EventDraft. At
 * END:VEVENT, finish_event converts the draft through parse_dtstart and rule_letter, then adds the
 * event, refuses it with problems or sets it aside with a note. It also searches the result's
 * problems for lines inside the event, so a refused line must be reported before the END that
 * follows it is taken.
 */
#include "icalendar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>

#include "calendar/dates.h"
#include "calendar/preavis.h"
#include "formats/alarm.h"
#include "lines.h"
#include "reminder_rules.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda::ics {

namespace {

constexpr std::size_t kMaxUnfoldedBytes = 2 * kMaxLineBytes;
// Components open at once, VCALENDAR included: the ninth BEGIN inside one another stops the
// reading.
constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxNameBytes = 40;  // of a property named in a message

std::string upper(std::string_view s) {
    std::string out(s);
    // Changes ASCII letters alone, so the bytes of an accented UTF-8 character pass through whole.
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    return out;
}

struct ContentLine {
    int number = 0;                                           // first physical line
    std::string name;                                         // upper case
    std::vector<std::pair<std::string, std::string>> params;  // name upper case
    std::string value;

    // `n` must be in upper case, as the stored names are. The first parameter of that name wins;
    // the pointer is good until the line is parsed into again.
    const std::string* param(std::string_view n) const {
        for (const auto& p : params) {
            if (p.first == n) return &p.second;
        }
        return nullptr;
    }
};

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// name *(";" param) ":" value, with quoted parameter values.
bool parse_content_line(std::string_view s, ContentLine& out) {
    std::size_t i = 0;
    while (i < s.size() && is_name_char(s[i])) ++i;
    if (i == 0) return false;
    out.name = upper(s.substr(0, i));
    // `out` is used again from line to line, so the parameters of the line before must go. On
    // failure it is left half filled and its caller must not use it.
    out.params.clear();
    while (i < s.size() && s[i] == ';') {
        ++i;
        std::size_t start = i;
        while (i < s.size() && is_name_char(s[i])) ++i;
        if (i == start || i >= s.size() || s[i] != '=') return false;
        std::string pname = upper(s.substr(start, i - start));
        ++i;
        std::string pvalue;
        // One turn per value of a comma-separated list, joined again with the commas. Quotes are
        // dropped but what they hold is kept, so X="a:b",c gives `a:b,c` and the colon inside does
        // not end the parameters.
        while (true) {
            if (i < s.size() && s[i] == '"') {
                std::size_t close = s.find('"', i + 1);
                if (close == std::string_view::npos) return false;
                pvalue += s.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < s.size() && s[i] != ';' && s[i] != ':' && s[i] != ',') pvalue += s[i++];
            }
            if (i < s.size() && s[i] == ',') {
                pvalue += s[i++];
                continue;
            }
            break;
        }
        out.params.emplace_back(std::move(pname), std::move(pvalue));
    }
    // This also refuses text stuck to a closing quote, as in X="a"b:v, since the loops above stop
    // at the `b`.
    if (i >= s.size() || s[i] != ':') return false;
    out.value = std::string(s.substr(i + 1));
    return true;
}

std::string unescape_text(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The escape and the character after it are consumed together, so `\\n` gives a backslash
        // and an n, not a line break. A lone backslash at the very end is kept as it is.
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

bool digits(std::string_view s) {
    // Empty is refused, so that a missing field is not read as 0 by to_int.
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Checks neither for digits nor for overflow: callers pass what digits() has accepted, four
// characters at most.
int to_int(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// DTSTART: YYYYMMDD, or a date-time YYYYMMDDTHHMMSS. A UTC time (…Z) is an instant: its day is
// the one the user's clock showed then, which may be the day before or after the one written. A
// local time, with or without TZID, is taken as it is written.
Parsed<std::int32_t> parse_dtstart(std::string_view v, LocalTimeOfUtc local_time,
                                   int* minutes = nullptr) {
    using R = Parsed<std::int32_t>;
    bool shaped = v.size() == 8 && digits(v);
    bool utc = false;
    std::string_view time;
    // 15 is the shortest date-time: 8 digits, T, 6 digits. A `Z` in place of the last digit gets
    // this far, but leaves 5 digits and is refused by the size test below.
    if (!shaped && v.size() >= 15 && v[8] == 'T') {
        time = v.substr(9);
        if (!time.empty() && time.back() == 'Z') {
            time.remove_suffix(1);
            utc = true;
        }
        shaped = digits(v.substr(0, 8)) && time.size() == 6 && digits(time);
    }
    if (!shaped) {
        return R::fail("DTSTART « " + printable(v) + " » n'est pas une date AAAAMMJJ");
    }
    CivilTime t{to_int(v.substr(0, 4)), to_int(v.substr(4, 2)), to_int(v.substr(6, 2))};
    if (!time.empty()) {
        t.hour = to_int(time.substr(0, 2));
        t.minute = to_int(time.substr(2, 2));
        t.second = to_int(time.substr(4, 2));
        // Second 60 is let through, as a leap second is written that way; seconds do not count in
        // the minutes given back.
        if (t.hour > 23 || t.minute > 59 || t.second > 60) {
            return R::fail("DTSTART « " + printable(v) + " » : cette heure n'existe pas");
        }
    }
    if (t.year < 1801 || t.year > 9999)
        return R::fail("DTSTART : l'année doit être comprise entre 1801 et 9999");
    // Checked before the conversion too, so that local_time is given a date that exists.
    if (rappelette::SERIE_DE_DATE(t.year, t.month, t.day) == 0)
        return R::fail("DTSTART « " + printable(v) + " » : cette date n'existe pas");
    if (utc) {
        auto local = local_time ? local_time(t) : std::nullopt;
        if (!local) {
            return R::fail("DTSTART « " + printable(v) +
                           " » : l'heure UTC ne se convertit pas en heure locale sur ce système");
        }
        // From here on `t` is local time: at one hour ahead of UTC, 20250205T233000Z becomes 6
        // February, 00:30, so the event moves to the 6th with 30 minutes. The year is checked
        // again because the last evening of 9999 can move into 10000.
        t = *local;
        if (t.year < 1801 || t.year > 9999) {
            return R::fail("DTSTART « " + printable(v) +
                           " » : en heure locale, l'année sort de 1801 à 9999");
        }
    }
    rappelette::LONG serial = rappelette::SERIE_DE_DATE(t.year, t.month, t.day);
    if (serial == 0) return R::fail("DTSTART « " + printable(v) + " » : cette date n'existe pas");
    // -1 marks a date without a time, since 0 is midnight. On failure `minutes` is not touched.
    if (minutes) *minutes = time.empty() ? -1 : t.hour * 60 + t.minute;
    return R::ok(serial);
}

// Indexed by what NUMERO_JOUR returns, so the order matters: Sunday is 0.
constexpr std::string_view kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The code letter an RRULE gives for an event starting on `serial`, or why there is none.
Parsed<char> rule_letter(std::string_view rule, std::int32_t serial) {
    using R = Parsed<char>;
    std::string freq;
    // The other parts wait here until FREQ is known, since it may come after them and decides
    // which of them can be accepted.
    std::vector<std::pair<std::string, std::string>> parts;
    std::string_view rest = rule;
    while (!rest.empty()) {
        std::size_t semi = rest.find(';');
        std::string_view part = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        // Passes over an empty part, such as one left by a doubled semicolon.
        if (part.empty()) continue;
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            return R::fail("RRULE : « " + printable(part) + " » n'est pas de la forme NOM=VALEUR");
        }
        std::string key = upper(part.substr(0, eq));
        std::string value = upper(part.substr(eq + 1));
        if (key == "FREQ") {
            if (!freq.empty()) return R::fail("RRULE : FREQ est donné deux fois");
            freq = value;
        } else {
            parts.emplace_back(std::move(key), std::move(value));
        }
    }
    char letter = 0;
    if (freq == "YEARLY") {
        letter = 'a';
    } else if (freq == "MONTHLY") {
        letter = 'm';
    } else if (freq == "WEEKLY") {
        letter = 'h';
    } else if (freq.empty()) {
        return R::fail("RRULE sans FREQ");
    } else {
        return R::fail("RRULE FREQ=" + printable(freq) +
                       " : Rappelette ne répète un évènement que chaque année, chaque mois ou "
                       "chaque semaine");
    }
    std::string day = std::to_string(rappelette::JOUR_DE(serial));
    std::string month = std::to_string(rappelette::MOIS_DE(serial));
    std::string_view weekday = kWeekdays[rappelette::NUMERO_JOUR(serial)];
    for (const auto& [key, value] : parts) {
        std::string_view v = value;
        while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
        // A BY part is accepted when it repeats what the start date already says. For Wednesday 5
        // February 2025, BYDAY=WE passes with WEEKLY and BYMONTHDAY=5 with MONTHLY or YEARLY,
        // while BYDAY=MO,WE or BYMONTHDAY=5,20 is refused, the whole value being compared.
        bool same_as_start = (key == "BYDAY" && letter == 'h' && v == weekday) ||
                             (key == "BYMONTHDAY" && letter != 'h' && v == day) ||
                             (key == "BYMONTH" && letter == 'a' && v == month);
        // WKST is accepted with any value: the start of the week makes no difference to a rule
        // that skips no week.
        if (key == "WKST" || (key == "INTERVAL" && v == "1") || same_as_start) continue;
        std::string why;
        if (key == "COUNT" || key == "UNTIL") {
            why = "Rappelette répète un évènement sans fin";
        } else if (key == "INTERVAL") {
            why = "Rappelette ne saute pas de période";
        } else {
            why = "Rappelette ne répète un évènement qu'au jour de sa date";
        }
        return R::fail("RRULE " + printable(key) + "=" + printable(value) +
                       " ne peut pas s'exprimer : " + why);
    }
    return R::ok(letter);
}

// What was gathered between a VEVENT's BEGIN and END. Whole lines are kept, values still escaped,
// so that finish_event can name the number of the line at fault.
struct EventDraft {
    int begin_line = 0;
    std::optional<ContentLine> dtstart, summary, code, priority, status, location;
    int alarms = 0;  // VALARM components inside it
    // For each of them, the days before the start its trigger gives, when whole days.
    std::vector<std::optional<int>> alarm_days;
    std::vector<ContentLine> rrules;
    std::vector<ContentLine> unsupported;  // RDATE, EXDATE, EXRULE, RECURRENCE-ID
};

// The properties of a VEVENT the reader takes into account: one of them lost (too long,
// unreadable) would change what the event means.
bool used_in_event(std::string_view name) {
    // LOCATION is not in the list: the agenda drops it in any case, so one too long costs a note
    // and not the event.
    for (std::string_view n : {"DTSTART", "SUMMARY", "RRULE", "X-RAPPELETTE-CODE", "PRIORITY",
                               "STATUS", "RDATE", "EXDATE", "EXRULE", "RECURRENCE-ID"}) {
        if (name == n) return true;
    }
    return false;
}

std::string_view rule_words(Recurrence r) {
    switch (r) {
        case Recurrence::Once:
            return "une seule fois";
        case Recurrence::Yearly:
            return "chaque année";
        case Recurrence::Monthly:
            return "chaque mois";
        case Recurrence::Weekly:
            return "chaque semaine";
        case Recurrence::Never:
            break;
    }
    return "jamais";
}

// Takes a letter given by rule_letter; any other, 'u' included, would come out as weekly.
Recurrence recurrence_of_letter(char letter) {
    return letter == 'a'   ? Recurrence::Yearly
           : letter == 'm' ? Recurrence::Monthly
                           : Recurrence::Weekly;
}

// The first problem reported on a line strictly between the event's BEGIN and END, if any.
const Problem* problem_inside(const ReadResult& r, int begin_line, int end_line) {
    for (const Problem& p : r.problems) {
        if (p.line > begin_line && p.line < end_line) return &p;
    }
    return nullptr;
}

// The event as messages name it, by its text and its date: « Piscine » du 05/02/2025.
std::string label_of(const EventDraft& e, LocalTimeOfUtc local_time) {
    std::string date;
    if (e.dtstart) {
        // A date that cannot be read is left out of the label, which also serves the message about
        // that very date.
        if (auto s = parse_dtstart(e.dtstart->value, local_time); s) date = format_date(*s);
    }
    if (!e.summary) {
        return date.empty() ? "l'évènement sans texte ni date" : "l'évènement du " + date;
    }
    std::string text = unescape_text(e.summary->value);
    // Keeps the message on one line when the text has several.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return "« " + printable(text) + " »" + (date.empty() ? " (sans date)" : " du " + date);
}

// Runs every check before refusing, so that one import shows all the problems of an event, and
// counts a refused event once however many it has. A cancelled event is noted but not counted as
// refused.
void finish_event(const EventDraft& e, int end_line, ReadResult& r, LocalTimeOfUtc local_time) {
    // Put into words only for a message: most events have none.
    auto label = [&] { return label_of(e, local_time); };
    // A line of the event that was refused may have been its RRULE, its exceptions or its
    // status: what is left could mean another event, so none of it is taken.
    if (const Problem* p = problem_inside(r, e.begin_line, end_line)) {
        add_note(r, e.begin_line,
                 "l'évènement des lignes " + std::to_string(e.begin_line) + " à " +
                     std::to_string(end_line) + " n'est pas importé : sa ligne " +
                     std::to_string(p->line) + " est refusée (" + label() + ")");
        ++r.refused_events;
        return;
    }
    bool ok = true;
    // Does not leave finish_event: `ok` is looked at once, after the last check.
    auto problem = [&](int line, std::string msg) {
        add_problem(r, line, label() + " : " + msg);
        ok = false;
    };
    // Comes before the other checks, so a cancelled event without a date or text gives a note and
    // no problem.
    if (e.status && upper(e.status->value) == "CANCELLED") {
        add_note(r, e.begin_line,
                 label() + " : évènement annulé (STATUS:CANCELLED), laissé de côté");
        return;
    }
    int minutes = -1;
    // 0 stands for no usable date; parse_dtstart never succeeds with it.
    std::int32_t serial = 0;
    if (!e.dtstart) {
        problem(e.begin_line, "VEVENT sans DTSTART : l'évènement n'a pas de date");
    } else if (auto s = parse_dtstart(e.dtstart->value, local_time, &minutes); !s) {
        problem(e.dtstart->number, s.error);
    } else {
        serial = *s;
    }
    if (!e.summary) problem(e.begin_line, "VEVENT sans SUMMARY : l'évènement n'a pas de texte");

    // What the recurrence says, checked even when our own code is there: a calendar program
    // may have changed the rule since the export, and the code alone would hide it.
    for (const auto& u : e.unsupported) {
        problem(u.number, u.name +
                              " (exceptions ou dates en plus) ne peut pas s'exprimer : "
                              "Rappelette répète un évènement sans exception");
    }
    std::optional<Recurrence> rule;  // none: no verdict (a problem is reported)
    char letter = 'u';
    if (e.rrules.size() > 1) {
        problem(e.rrules[1].number, "plusieurs RRULE ne peuvent pas s'exprimer");
    } else if (e.rrules.size() == 1) {
        // rule_letter compares the rule with the start date. Without one, `rule` stays empty and
        // the code below is not compared with it, which avoids a second message for the same
        // cause.
        if (serial != 0) {
            auto l = rule_letter(e.rrules[0].value, serial);
            if (!l) {
                problem(e.rrules[0].number, l.error);
            } else {
                letter = *l;
                rule = recurrence_of_letter(letter);
            }
        }
    } else {
        rule = Recurrence::Once;
    }

    std::string code;
    if (e.code) {
        code = unescape_text(e.code->value);
        auto stored = to_store_text(code);
        // Text that cannot be stored counts as a code that never recurs. Such a code agrees with a
        // missing RRULE; with FREQ=WEEKLY it is a contradiction and is reported.
        Recurrence meant = stored ? meaning_of_code(*stored).recurrence : Recurrence::Never;
        // A code no rule understands is exported without RRULE.
        bool agrees =
            !rule || meant == *rule || (meant == Recurrence::Never && *rule == Recurrence::Once);
        if (!agrees) {
            problem(e.code->number,
                    "X-RAPPELETTE-CODE « " + printable(code) + " » répète l'évènement " +
                        std::string(rule_words(meant)) + ", mais " +
                        (e.rrules.empty()
                             ? std::string("l'absence de RRULE dit ")
                             : "la ligne " + std::to_string(e.rrules[0].number) + " (RRULE) dit ") +
                        std::string(rule_words(*rule)) +
                        " ; le calendrier a été modifié depuis l'export : retirez l'un des deux");
        }
    } else {
        // Without a stored code, one is built from the rule: FREQ=WEEKLY with PRIORITY:1 gives
        // `h!`, no RRULE and no priority gives `u`. When the code is present, PRIORITY is not
        // looked at.
        code = std::string(1, letter);
        if (e.priority) {
            std::string_view p = e.priority->value;
            // Two digits at most keep to_int in range. 0 and 5 to 99 are accepted and add nothing;
            // 100 is a problem.
            if (digits(p) && p.size() <= 2) {
                int level = to_int(p);
                if (level >= 1 && level <= 4) code += '!';
            } else {
                problem(e.priority->number,
                        "PRIORITY « " + printable(p) + " » n'est pas un nombre");
            }
        }
    }
    if (!ok) {
        ++r.refused_events;
        return;
    }
    if (r.stopped) return;
    // The summary can be read without a test here: a missing one has cleared `ok` above.
    ReadEvent event{e.begin_line, serial, code, unescape_text(e.summary->value), minutes, {}};
    if (e.location) {
        std::string where = unescape_text(e.location->value);
        std::replace(where.begin(), where.end(), '\n', ' ');
        // A location made of spaces is no loss, so it is not listed among what was dropped.
        if (where.find_first_not_of(' ') != std::string::npos) {
            event.dropped.push_back("son lieu (LOCATION « " + printable(where) + " »)");
        }
    }
    // An alarm whole days ahead becomes the event's days of notice (the earliest, when there
    // are several: each day of notice is announced); the others cannot be kept.
    int whole = 0, advance = 0;
    // With alarms 1 day, 3 days and 15 minutes ahead, `whole` is 2 and `advance` 3; the third has
    // no day count and is reported as dropped.
    for (const auto& d : e.alarm_days) {
        if (!d) continue;
        ++whole;
        advance = std::max(advance, *d);
    }
    // Notice is kept for a code LIRE_CODE knows. For any other, `whole` goes back to 0 so that all
    // the alarms are listed as dropped.
    if (whole > 0 && rappelette::LIRE_CODE(code).connu) {
        event.advance = advance;
    } else {
        whole = 0;
    }
    if (const int kept_out = e.alarms - whole; kept_out > 0) {
        event.dropped.push_back(std::string(kept_out > 1 ? "ses alarmes" : "son alarme") +
                                " (VALARM : Rappelette annonce l'évènement le jour même" +
                                (whole > 0 ? std::string(" ou des jours entiers avant") : "") +
                                ")");
    }
    add_event(r, std::move(event));
}

}  // namespace

void read(std::istream& in, ReadResult& result, LocalTimeOfUtc local_time) {
    LineReader lines(in);
    if (!lines.start(result)) return;

    // Unfold: a line that begins with a blank continues the one before. Length and binary bytes
    // are a matter of each physical line; UTF-8 is checked once unfolded, since a fold may fall
    // inside a character. One logical line is held at a time: it is read once the next physical
    // line shows it complete.
    struct Logical {
        int number = 0;
        std::string text;
        bool refused = false;   // its problem is reported already
        bool too_long = false;  // longer than kMaxUnfoldedBytes: `text` holds only its name
    };
    // Names of the open components, outermost first. The depth tells where a property belongs:
    // while `event` is set, 2 is the VEVENT itself and 3 a component inside it, such as an alarm.
    std::vector<std::string> stack;
    std::optional<EventDraft> event;
    bool seen_calendar = false;
    // Shared by all calls of `take`; the draft copies the lines it keeps.
    ContentLine cl;
    int last_number = 0;
    // Reads one logical line; false when the reading must stop.
    auto take = [&](const Logical& l) -> bool {
        last_number = l.number;
        if (result.stopped) return false;
        // Kept as a line of its own, though already reported, so that its continuation lines are
        // swallowed with it.
        if (l.refused) return true;
        if (l.too_long) {
            const bool in_event = event && stack.size() == 2;
            const std::string what = "la propriété " +
                                     (l.text.empty() ? std::string("?") : l.text) + " dépasse " +
                                     std::to_string(kMaxUnfoldedBytes) + " octets une fois dépliée";
            // A lost BEGIN or END would upset the nesting, and a lost property the event uses
            // could change its meaning. Reported as a problem, the latter makes finish_event
            // refuse the event; anything else gets a note and the event stays.
            if (l.text == "BEGIN" || l.text == "END" || (in_event && used_in_event(l.text))) {
                add_problem(result, l.number, what);
            } else {
                add_note(result, l.number,
                         what + " ; Rappelette n'en a pas besoin, elle est laissée de côté");
            }
            return true;
        }
        if (l.text.empty()) return true;
        bool parsed = parse_content_line(l.text, cl);
        // The first line that is not empty decides, before the UTF-8 test: a file of another kind
        // gets this one message and not one for each of its lines.
        if (!seen_calendar) {
            if (!parsed || cl.name != "BEGIN" || upper(cl.value) != "VCALENDAR") {
                add_problem(result, l.number,
                            "ce n'est pas un fichier iCalendar : il ne commence pas par "
                            "BEGIN:VCALENDAR");
                result.stopped = true;
                return false;
            }
        }
        if (!rt::text::utf8::valid(l.text)) {
            add_problem(result, l.number,
                        "la ligne n'est pas en UTF-8 (enregistrez le calendrier en UTF-8)");
            return true;
        }
        if (!parsed) {
            add_problem(result, l.number,
                        "ligne iCalendar mal formée (NOM;PARAMÈTRES:VALEUR attendu)");
            return true;
        }
        cl.number = l.number;
        if (cl.name == "BEGIN") {
            std::string what = upper(cl.value);
            if (stack.size() == kMaxDepth) {
                add_problem(result, l.number, "composants imbriqués trop profondément");
                result.stopped = true;
                return false;
            }
            // Reported but still pushed below, so that its END finds it and does not raise a
            // second problem.
            if (stack.empty() && what != "VCALENDAR") {
                add_problem(result, l.number, "BEGIN:" + printable(what) + " hors de VCALENDAR");
            }
            if (what == "VCALENDAR") seen_calendar = true;
            // A VEVENT counts directly under VCALENDAR and nowhere deeper, which keeps one draft
            // open at a time.
            if (stack.size() == 1 && stack[0] == "VCALENDAR" && what == "VEVENT") {
                event.emplace();
                event->begin_line = l.number;
            } else if (event && stack.size() == 2 && what == "VALARM") {
                ++event->alarms;
                // One slot per alarm, empty until a TRIGGER fills it, so an alarm without one
                // counts as impossible to keep.
                event->alarm_days.emplace_back();
            }
            stack.push_back(what);
            return true;
        }
        if (cl.name == "END") {
            std::string what = upper(cl.value);
            // The stack is left as it is: the open component still waits for its own END.
            if (stack.empty() || stack.back() != what) {
                add_problem(
                    result, l.number,
                    "END:" + printable(what) + " ne ferme pas " +
                        (stack.empty() ? std::string("de composant") : "BEGIN:" + stack.back()));
                return true;
            }
            stack.pop_back();
            if (what == "VEVENT" && stack.size() == 1 && event) {
                finish_event(*event, l.number, result, local_time);
                event.reset();
            }
            return true;
        }
        if (event && stack.size() == 3 && stack[2] == "VALARM" && cl.name == "TRIGGER" &&
            !event->alarm_days.empty()) {
            const std::string* related = cl.param("RELATED");
            const std::string* type = cl.param("VALUE");
            // Fills the slot its BEGIN added last. RELATED and VALUE are handed on, as empty text
            // when absent, because they change how the trigger is to be read.
            event->alarm_days.back() =
                alarm_days_before(cl.value, related ? *related : "", type ? *type : "");
            return true;
        }
        // Keeps a property of an alarm, such as its own SUMMARY, from being taken for the event's.
        if (!event || stack.size() != 2) return true;  // calendar properties, alarms, time zones
        const std::string& n = cl.name;
        if (n == "DTSTART") {
            event->dtstart = cl;
        } else if (n == "SUMMARY") {
            // The first SUMMARY is kept, whereas the last DTSTART, code, PRIORITY, STATUS or
            // LOCATION replaces those before it.
            if (!event->summary) event->summary = cl;
        } else if (n == "RRULE") {
            event->rrules.push_back(cl);
        } else if (n == "X-RAPPELETTE-CODE") {
            event->code = cl;
        } else if (n == "PRIORITY") {
            event->priority = cl;
        } else if (n == "STATUS") {
            event->status = cl;
        } else if (n == "LOCATION") {
            event->location = cl;
        } else if (n == "RDATE" || n == "EXDATE" || n == "EXRULE" || n == "RECURRENCE-ID") {
            event->unsupported.push_back(cl);
        }
        return true;
    };

    // The logical line still open to continuations; it goes to `take` when the next line does not
    // begin with a blank, or at the end of the file.
    std::optional<Logical> pending;
    for (TextLine line{}; lines.next(line);) {
        if (std::string fault = length_or_binary_fault(line); !fault.empty()) {
            // The line before is taken first, so that problems come in file order. If the faulty
            // line was its continuation, it is taken short, but the problem added next falls
            // inside the event and has it refused.
            if (pending && !take(*pending)) return;
            pending.reset();
            if (!add_problem(result, line.number, fault)) return;
            pending = Logical{line.number, {}, true};
            continue;
        }
        if (!line.text.empty() && (line.text[0] == ' ' || line.text[0] == '\t') && pending) {
            Logical& last = *pending;
            if (!last.refused && !last.too_long) {
                // Exactly one blank belongs to the fold, the rest to the text: `SUMMARY:Pis`
                // followed by ` cine` gives Piscine, and a space between words needs a second
                // blank.
                last.text += line.text.substr(1);
                if (last.text.size() > kMaxUnfoldedBytes) {
                    last.too_long = true;
                    std::size_t n = 0;
                    while (n < last.text.size() && is_name_char(last.text[n])) ++n;
                    // From here the text is the name alone, in upper case as `take` compares it,
                    // and later continuations are dropped unread, so memory stays bounded however
                    // long the property is.
                    last.text =
                        upper(std::string_view(last.text).substr(0, std::min(n, kMaxNameBytes)));
                }
            }
            continue;
        }
        if (pending && !take(*pending)) return;
        pending = Logical{line.number, std::string(line.text)};
    }
    // No line follows the last one to release it; without this, the final END:VCALENDAR would
    // never be taken.
    if (pending && !take(*pending)) return;
    if (result.stopped) return;
    // A failed read comes first, since a missing BEGIN or END would then be merely its
    // consequence. One of these messages at most is given.
    if (lines.failed()) {
        add_problem(result, 0, "la lecture du fichier a échoué avant sa fin");
    } else if (!seen_calendar) {
        add_problem(result, 0, "ce n'est pas un fichier iCalendar : BEGIN:VCALENDAR manque");
    } else if (!stack.empty()) {
        add_problem(result, last_number,
                    "le fichier s'arrête avant END:" + printable(stack.back()));
    }
}

ReadResult read(std::string_view content, LocalTimeOfUtc local_time) {
    ReadResult result;
    // Goes through a stream so that text in memory and files follow the same reader and give the
    // same messages.
    std::istringstream in{std::string(content)};
    read(in, result, local_time);
    return result;
}

}  // namespace agenda::ics
