// prochains: what the reminder announces over the coming days, day by day, asked of its own rules
// in one pass over the agenda.

#include <cstdint>
#include <vector>

#include "calendar/dates.h"
#include "commands.h"
#include "files/agenda_files.h"
#include "reminder_rules.h"
#include "support.h"
#include "text/input.h"

namespace agenda {

namespace {

using namespace rappelette;

// A year and a day: enough to look a whole year ahead, from any day of it.
constexpr int kMaxDays = 366;
constexpr int kDefaultDays = 7;

// An event due at least once in the range.
struct DueEvent {
    std::int32_t record;
    ReminderDay::Due due;
    std::string comment;  // Windows-1252, as stored
};

Parsed<int> day_count(const CommandLine& line) {
    const std::vector<std::string>& positional = line.positional;
    if (positional.empty()) return Parsed<int>::ok(kDefaultDays);
    auto n = parse_integer(positional[0]);
    if (!n) {
        std::string hint = day_option_hint(*line.command, positional[0]);
        if (!hint.empty()) return Parsed<int>::fail(hint);
    }
    if (!n || *n < 1 || *n > kMaxDays) {
        return Parsed<int>::fail("« " + printable(positional[0]) +
                                 " » : donnez un nombre de jours de 1 à " +
                                 std::to_string(kMaxDays) + " (7 par défaut)");
    }
    return Parsed<int>::ok(*n);
}

}  // namespace

int run_prochains(Context& c) {
    auto count = day_count(c.line);
    if (!count) {
        c.msg.error(count.error);
        return kUsage;
    }
    const LONG today = SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
    LONG first = today;
    if (const std::string* d = c.line.value("depuis")) {
        auto serial = parse_date(*d);
        if (!serial) {
            c.msg.error("--depuis : " + serial.error);
            return kUsage;
        }
        first = *serial;
    }
    if (first == 0) {
        c.msg.error("la date du jour est hors de 1801 à 9999 ; donnez --depuis JJ/MM/AAAA");
        return kUsage;
    }
    if (static_cast<std::int64_t>(first) + *count - 1 > SERIE_MAX) {
        c.msg.error("la période irait au-delà du 31/12/9999, le dernier jour de l'agenda");
        return kUsage;
    }

    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Read, c.msg)) return files.missing() ? kSuccess : kRefused;
    ReminderDay reminder(c.now, c.long_date_pattern);
    std::vector<DueEvent> due;
    // For each day, the events due on it, in record order since the walk goes in record order.
    std::vector<std::vector<std::uint32_t>> by_day(static_cast<std::size_t>(*count));
    std::vector<int> days;
    bool read_all = files.walk(rt::store::Order::Record, c.msg, [&](std::int32_t n) {
        if (auto d = reminder.due_over(files.age, first, *count, days)) {
            for (int day : days)
                by_day[static_cast<std::size_t>(day)].push_back(
                    static_cast<std::uint32_t>(due.size()));
            due.push_back({n, std::move(*d), std::string(files.age.COMMENTAIRE.trimmed())});
        }
        return true;
    });
    files.agenda().close();
    if (!read_all) return kRefused;

    for (std::size_t d = 0; d < by_day.size(); ++d) {
        const LONG day = first + static_cast<LONG>(d);
        c.out << (d == 0 ? "" : "\n") << french_date(day) << (day == today ? " (aujourd'hui)" : "")
              << '\n';
        for (std::uint32_t i : by_day[d]) {
            c.out << due_line(due[i].record, due[i].due, due[i].comment) << '\n';
        }
        if (by_day[d].empty()) c.out << "  (aucun évènement)\n";
    }
    return kSuccess;
}

}  // namespace agenda
