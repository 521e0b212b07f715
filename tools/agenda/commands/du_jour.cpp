// du-jour: what the reminder announces on a day, asked of the reminder's own rules.

#include "calendar/dates.h"
#include "calendar/regles.h"
#include "commands.h"
#include "data/fichiers.h"
#include "files/agenda_files.h"
#include "reminder_rules.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

int run_du_jour(Context& c) {
    rt::system::LocalTime day = c.now;
    if (const std::string* d = c.line.value("date")) {
        auto serial = parse_date(*d);
        if (!serial) {
            c.msg.error("--date : " + serial.error);
            return kUsage;
        }
        day.year = rappelette::ANNEE_DE(*serial);
        day.month = rappelette::MOIS_DE(*serial);
        day.day = rappelette::JOUR_DE(*serial);
    }
    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Read, c.msg)) return files.missing() ? kSuccess : kRefused;
    ReminderDay reminder(day, c.long_date_pattern);
    c.out << "Évènement(s) du "
          << for_terminal(first_of_month(reminder.long_date(), day.day, day.month)) << '\n';
    int due = 0;
    // Each record tested where it stands, by the scan's own first test: only one a rule may
    // fire for is read whole and put into words.
    bool read_all = files.walk_pieces(c.msg, [&](const rt::store::File::Piece& piece) {
        for (std::uint32_t i = 0; i < piece.count; ++i) {
            if (!rappelette::UNE_REGLE_PEUT_SONNER(rappelette::CODE_EN_PLACE(piece, i),
                                                   rappelette::DATE_EN_PLACE(piece, i))) {
                continue;
            }
            const auto n = static_cast<std::int32_t>(piece.first + i);
            files.agenda().take(n);
            auto d = reminder.due(files.age);
            if (!d) continue;
            ++due;
            c.out << due_line(n, *d, files.age.COMMENTAIRE.view()) << '\n';
        }
        return true;
    });
    files.agenda().close();
    if (!read_all) return kRefused;
    if (due == 0) c.out << "  (aucun évènement)\n";
    return kSuccess;
}

}  // namespace agenda
