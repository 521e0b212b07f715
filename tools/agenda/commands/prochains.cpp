// prochains: what the reminder announces over the coming days, day by day, asked of its own rules
// in one pass over the agenda.

#include <cstdint>
#include <vector>

#include "calendar/dates.h"
#include "calendar/regles.h"
#include "commands.h"
#include "data/fichiers.h"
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
    // For each day, the numbers of the records due on it, in record order: what is printed is
    // read again day by day, so that memory holds four bytes per announcement, not its texts.
    std::vector<std::vector<std::uint32_t>> by_day(static_cast<std::size_t>(*count));
    std::vector<int> days;
    // A piece at a time: each day of the range set once, the piece's records tested where they
    // stand by the scan's own first test; only one a rule may fire for on some day is read whole
    // and put into words.
    std::vector<char> may_be_due;
    bool read_all = files.walk_pieces(c.msg, [&](const rt::store::File::Piece& piece) {
        may_be_due.assign(piece.count, 0);
        for (int d = 0; d < *count; ++d) {
            reminder.set_day(first + d);
            for (std::uint32_t i = 0; i < piece.count; ++i) {
                if (!may_be_due[i] &&
                    UNE_REGLE_PEUT_SONNER(CODE_EN_PLACE(piece, i), DATE_EN_PLACE(piece, i))) {
                    may_be_due[i] = 1;
                }
            }
        }
        for (std::uint32_t i = 0; i < piece.count; ++i) {
            if (!may_be_due[i]) continue;
            const std::uint32_t n = piece.first + i;
            files.agenda().take(static_cast<std::int32_t>(n));
            if (reminder.due_over(files.age, first, *count, days)) {
                for (int day : days) by_day[static_cast<std::size_t>(day)].push_back(n);
            }
        }
        return true;
    });
    if (!read_all) {
        files.agenda().close();
        return kRefused;
    }

    for (std::size_t d = 0; d < by_day.size(); ++d) {
        const LONG day = first + static_cast<LONG>(d);
        c.out << (d == 0 ? "" : "\n") << french_date(day) << (day == today ? " (aujourd'hui)" : "")
              << '\n';
        // The day's records, taken from the pieces that hold them, announced as on that day.
        std::size_t next = 0;
        const auto& wanted = by_day[d];
        reminder.set_day(day);
        if (!wanted.empty() && !files.walk_pieces(c.msg, [&](const rt::store::File::Piece& piece) {
                for (; next < wanted.size() && wanted[next] < piece.first + piece.count; ++next) {
                    if (wanted[next] < piece.first) continue;
                    files.agenda().take(static_cast<std::int32_t>(wanted[next]));
                    if (auto due = reminder.due(files.age)) {
                        c.out << due_line(static_cast<std::int32_t>(wanted[next]), *due,
                                          files.age.COMMENTAIRE.trimmed())
                              << '\n';
                    }
                }
                return next < wanted.size();
            })) {
            files.agenda().close();
            return kRefused;
        }
        if (wanted.empty()) c.out << "  (aucun évènement)\n";
    }
    files.agenda().close();
    return kSuccess;
}

}  // namespace agenda
