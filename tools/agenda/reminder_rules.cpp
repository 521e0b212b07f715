/*
 * Puts an event's date and code into French words, and asks the reminder's own rules on which days
 * the event is announced. The wording functions go through meaning_of_code and can_be_announced
 * before they take a date apart. ReminderDay installs a runtime with a fixed clock; its methods
 * copy a record into the global G, have its dates prepared, then test the rules against the
 * clock's day. G and the installed runtime are shared state: a call overwrites what the one before
 * left in G, and results are copied out as strings.
 */
#include "reminder_rules.h"

#include "calendar/dates.h"
#include "calendar/reglages.h"
#include "calendar/regles.h"
#include "commands/avant.h"
#include "runtime/text/cp1252.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

namespace {

using namespace rappelette;

constexpr std::string_view kMonths[] = {"janvier",   "février", "mars",     "avril",
                                        "mai",       "juin",    "juillet",  "août",
                                        "septembre", "octobre", "novembre", "décembre"};
// NUMERO_JOUR indexes this table directly, so dimanche must stay at 0; the months are indexed from
// MOIS_DE less 1.
constexpr std::string_view kDays[] = {"dimanche", "lundi",    "mardi", "mercredi",
                                      "jeudi",    "vendredi", "samedi"};

bool is_date(std::int32_t serial) { return serial >= SERIE_MIN && serial <= SERIE_MAX; }

// "1er" for the first of the month, as French writes it; the number otherwise.
std::string day_number(LONG day) { return day == 1 ? "1er" : std::to_string(day); }

}  // namespace

CodeMeaning meaning_of_code(std::string_view code) {
    REGLE regle{};
    bool important = false;
    // A code that selects no rule gives the default meaning, Recurrence::Never, which the callers
    // test for.
    if (!REGLE_DU_CODE(code, &regle, &important)) return {};
    switch (regle) {
        case REGLE::UNIQUE:
            return {Recurrence::Once, important};
        case REGLE::ANNUEL:
            return {Recurrence::Yearly, important};
        case REGLE::HEBDO:
            return {Recurrence::Weekly, important};
        case REGLE::MENSUEL:
            return {Recurrence::Monthly, important};
    }
    return {};
}

bool can_be_announced(std::int32_t serial, std::string_view code) {
    CodeMeaning m = meaning_of_code(code);
    if (m.recurrence == Recurrence::Never) return false;
    // The weekly rule works on the bare serial; the others need a real date.
    return m.recurrence == Recurrence::Weekly || is_date(serial);
}

std::string recurrence_words(std::int32_t serial, std::string_view code) {
    CodeMeaning m = meaning_of_code(code);
    if (m.recurrence == Recurrence::Never) return "jamais annoncé (code inconnu)";
    // This return protects the table lookups below: past it, a yearly or monthly event has a real
    // date, so its month is a valid index into kMonths.
    if (!can_be_announced(serial, code)) return "jamais annoncé (pas une date)";
    std::string w;
    switch (m.recurrence) {
        case Recurrence::Once:
            w = "une fois";
            break;
        case Recurrence::Yearly:
            w = "chaque année, le " + day_number(JOUR_DE(serial)) + " " +
                std::string(kMonths[MOIS_DE(serial) - 1]);
            break;
        case Recurrence::Weekly:
            w = "chaque semaine, le " + std::string(kDays[NUMERO_JOUR(serial)]);
            break;
        case Recurrence::Monthly:
            w = "chaque mois, le " + day_number(JOUR_DE(serial));
            break;
        case Recurrence::Never:
            break;
    }
    if (m.important) w += ", très important";
    return w + advance_words(code);
}

std::string when_words(std::int32_t serial, std::string_view code) {
    CodeMeaning m = meaning_of_code(code);
    const std::string date = format_date(serial);
    // A serial that is no date is shown as "série N", which takes no article.
    if (!can_be_announced(serial, code)) {
        return (is_date(serial) ? "le " : "") + date + ", jamais annoncé";
    }
    std::string w;
    switch (m.recurrence) {
        case Recurrence::Once:
            w = "le " + date;
            break;
        case Recurrence::Yearly:
            // The first five characters are the day and month: "14/07/2025" gives "14/07".
            w = "le " + date.substr(0, 5) + " chaque année";
            break;
        case Recurrence::Weekly:
            w = "le " + std::string(kDays[NUMERO_JOUR(serial)]) + " chaque semaine";
            break;
        case Recurrence::Monthly:
            w = "le " + day_number(JOUR_DE(serial)) + " de chaque mois";
            break;
        case Recurrence::Never:
            break;
    }
    if (m.important) w += ", très important";
    return w + advance_words(code);
}

// Leaves out the importance and the advance notice to stay within 21 characters, a width that
// "jamais (code inconnu)" and "le 1er de chaque mois" fill exactly; a longer wording would break
// the narrow listing.
std::string short_recurrence_words(std::int32_t serial, std::string_view code) {
    CodeMeaning m = meaning_of_code(code);
    if (m.recurrence == Recurrence::Never) return "jamais (code inconnu)";
    if (!can_be_announced(serial, code)) return "jamais (pas une date)";
    switch (m.recurrence) {
        case Recurrence::Once:
            return "une fois";
        case Recurrence::Yearly:
            return "chaque " + day_number(JOUR_DE(serial)) + " " +
                   std::string(kMonths[MOIS_DE(serial) - 1]);
        case Recurrence::Weekly:
            return "chaque " + std::string(kDays[NUMERO_JOUR(serial)]);
        case Recurrence::Monthly:
            return "le " + day_number(JOUR_DE(serial)) + " de chaque mois";
        case Recurrence::Never:
            break;
    }
    return {};
}

ReminderDay::ReminderDay(const rt::system::LocalTime& now, const std::string& pattern) {
    previous_ = rt::uninstall();
    auto r = std::make_unique<rt::Runtime>();
    auto clock = std::make_unique<rt::system::FixedClock>(now);
    // The runtime is about to own the clock; this plain pointer is kept so that set_day can still
    // move it, and is valid as long as that runtime lives.
    clock_ = clock.get();
    time_of_day_ = now;
    r->clock = std::move(clock);
    r->long_date_pattern = pattern;
    // Installed before the two calls below, since the picture is prepared from the pattern of the
    // installed runtime.
    rt::install(std::move(r));
    // The reminder's own settings, so that the "d18" picture names the months as it does.
    APPLIQUER_REGLAGES();
    PREPARER_IMAGE_D18(rt::runtime().long_date_pattern);
}

// Puts back what the constructor took out, possibly no runtime at all. Two of these objects alive
// together must therefore end in reverse order, or the wrong runtime is left installed.
ReminderDay::~ReminderDay() { rt::install(std::move(previous_)); }

std::optional<ReminderDay::Due> ReminderDay::due(const AGE_Enregistrement& record) {
    G.AGE = record;
    // Takes no argument: it works on G.AGE, which must hold the record by now. The rules are then
    // tried in the order of REGLES and the first that matches today gives the announcement.
    PREPARER_DATES_EVENEMENT();
    for (REGLE r : REGLES) {
        if (REGLE_DU_JOUR(r)) {
            return Due{from_store_text(G.TEXTE_QUAND.view()),
                       from_store_text(G.TYPE_EVENEMENT.view()), CODE_IMPORTANT(r),
                       static_cast<int>(G.JOURS_AVANT)};
        }
    }
    return std::nullopt;
}

void ReminderDay::set_day(std::int32_t serial) {
    // Starts from the time given at construction, so that the hour stays the same whatever day is
    // set.
    rt::system::LocalTime t = time_of_day_;
    t.year = ANNEE_DE(serial);
    t.month = MOIS_DE(serial);
    t.day = JOUR_DE(serial);
    clock_->set(t);
}

std::optional<ReminderDay::Due> ReminderDay::due_over(const AGE_Enregistrement& record,
                                                      std::int32_t first, int count,
                                                      std::vector<int>& days) {
    // Cleared before the early return, so that a caller's old offsets never pass for this
    // record's.
    days.clear();
    REGLE regle{};
    // A code selects at most one rule, and the scan tests no other for it; most records of a
    // big agenda are then settled without their dates being put into words.
    if (!REGLE_DU_CODE(record.UNIQUE.view(), &regle, nullptr)) return std::nullopt;
    G.AGE = record;
    PREPARER_DATES_EVENEMENT();
    for (int d = 0; d < count; ++d) {
        set_day(first + d);
        // Offsets, not serials, are kept: with `first` 45000 and the rule met on 45002 and 45009,
        // a count of 14 gives 2 and 9. A count of 0 gives none.
        if (REGLE_DU_JOUR(regle)) days.push_back(d);
    }
    if (days.empty()) return std::nullopt;
    // days_before keeps its default 0 here, as this one announcement stands for several days; due
    // gives the real number.
    return Due{from_store_text(G.TEXTE_QUAND.view()), from_store_text(G.TYPE_EVENEMENT.view()),
               CODE_IMPORTANT(regle)};
}

std::optional<int> ReminderDay::first_due_day(const AGE_Enregistrement& record, std::int32_t first,
                                              int count) {
    REGLE regle{};
    if (!REGLE_DU_CODE(record.UNIQUE.view(), &regle, nullptr)) return std::nullopt;
    G.AGE = record;
    PREPARER_DATES_EVENEMENT();
    for (int d = 0; d < count; ++d) {
        set_day(first + d);
        // Stops at the first match, leaving the clock on that day. An offset of 0 is a hit on
        // `first` itself, so callers must test the optional and not the number.
        if (REGLE_DU_JOUR(regle)) return d;
    }
    return std::nullopt;
}

std::string first_of_month(const std::string& long_date, int day, int month) {
    if (day != 1 || month < 1 || month > 12) return long_date;
    const std::string month_name(kMonths[month - 1]);
    for (const char* form : {"01 ", "1 "}) {
        const std::string wanted = form + month_name;
        for (std::size_t at = long_date.find(wanted); at != std::string::npos;
             at = long_date.find(wanted, at + 1)) {
            // The day stands alone: at the start, or after a blank.
            if (at == 0 || long_date[at - 1] == ' ') {
                // In "lundi 01 septembre 2025" the match starts at 6 and is 12 bytes long, 9 of
                // them the month: the text before 6 is kept, "1er " is added, and the rest resumes
                // at 9 with "septembre 2025". Sizes are in bytes throughout, so the accent of
                // "février" does no harm.
                return long_date.substr(0, at) + "1er " +
                       long_date.substr(at + wanted.size() - month_name.size());
            }
        }
    }
    return long_date;
}

std::string french_date(std::int32_t serial) {
    // Keeps a serial that is no date away from the month table.
    if (!is_date(serial)) return {};
    return std::string(kDays[NUMERO_JOUR(serial)]) + " " + day_number(JOUR_DE(serial)) + " " +
           std::string(kMonths[MOIS_DE(serial) - 1]) + " " + std::to_string(ANNEE_DE(serial));
}

std::string ReminderDay::long_date() {
    // The date to write and its words both pass through G, so the order is fixed: set the date,
    // convert, then read DATE_LONGUE.
    G.DATE_A_ECRIRE = AUJOURDHUI();
    DATE_EN_LETTRES();
    return from_store_text(G.DATE_LONGUE.view());
}

}  // namespace agenda
