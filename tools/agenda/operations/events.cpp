#include "events.h"

#include "commands/support.h"
#include "files/agenda_files.h"

namespace agenda {

using rt::store::kOk;

namespace {

// The record just read is the event the caller saw under its number, blanks aside.
bool still_the_event(AgendaFiles& files, std::int32_t n, const EventValues* expected,
                     std::string_view done, Messages& msg) {
    if (!expected) return true;
    auto same = [](std::string_view a, std::string_view b) {
        a = a.substr(0, a.find_last_not_of(' ') + 1);
        b = b.substr(0, b.find_last_not_of(' ') + 1);
        return a == b;
    };
    if (files.age.DATEEVENEMENT == expected->serial &&
        same(files.age.UNIQUE.view(), expected->code) &&
        same(files.age.COMMENTAIRE.view(), expected->comment)) {
        return true;
    }
    msg.error(moved_meanwhile(n, done));
    return false;
}

}  // namespace

void warn_about_event(const Context& c, std::string_view where, const EventValues& e) {
    warn_if_never_announced(c.msg, where, e.serial, e.code);
    warn_about_surprises(c, where, e.serial, e.code);
}

std::int32_t add_event(const Context& c, const EventValues& e, bool cut) {
    Messages& msg = c.msg;
    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, msg)) return 0;
    files.age.DATEEVENEMENT = e.serial;
    files.age.UNIQUE = e.code;
    files.age.COMMENTAIRE = e.comment;
    files.agenda().add();
    if (files.store().error_code() != kOk) {
        msg.error("EPHEMERI : l'évènement n'a pas pu être ajouté (" +
                  files.last_error(files.agenda(), true) + ").");
        return 0;
    }
    std::int32_t n = files.agenda().current_record();
    files.agenda().close();
    if (cut) msg.warning(event_name(n) + " : le texte a été coupé à 120 caractères");
    warn_about_event(c, event_name(n), e);
    return n;
}

bool change_event(const Context& c, std::int32_t n, const EventChange& change, bool cut,
                  const EventValues* expected) {
    Messages& msg = c.msg;
    AgendaFiles files(c.folder);
    if (!open_to_change(files, n, msg)) return false;
    if (!read_record(files, n, msg)) return false;
    if (!still_the_event(files, n, expected, "modifié", msg)) return false;
    if (change.serial) files.age.DATEEVENEMENT = *change.serial;
    if (change.code) files.age.UNIQUE = *change.code;
    if (change.comment) files.age.COMMENTAIRE = *change.comment;
    files.agenda().put();
    if (files.store().error_code() == rt::store::kRecordChanged) {
        msg.error(moved_meanwhile(n, "modifié"));
        return false;
    }
    if (files.store().error_code() != kOk) {
        msg.error(event_name(n) + " : la modification n'a pas pu être écrite (" +
                  files.last_error(files.agenda(), true) +
                  ") ; l'enregistrement est resté tel qu'il était.");
        return false;
    }
    files.agenda().close();
    if (cut) msg.warning(event_name(n) + " : le texte a été coupé à 120 caractères");
    warn_about_event(c, event_name(n),
                     {files.age.DATEEVENEMENT, std::string(files.age.UNIQUE.view()),
                      std::string(files.age.COMMENTAIRE.view())});
    msg.note("modifié : " + event_sentence(n, files.age));
    return true;
}

bool delete_event(const Context& c, std::int32_t n, EventValues* removed,
                  const EventValues* expected) {
    Messages& msg = c.msg;
    AgendaFiles files(c.folder);
    if (!open_to_change(files, n, msg)) return false;
    if (!read_record(files, n, msg)) return false;
    if (!still_the_event(files, n, expected, "supprimé", msg)) return false;
    std::int32_t count = files.agenda().records();
    files.agenda().erase();
    if (files.store().error_code() == rt::store::kRecordChanged) {
        msg.error(moved_meanwhile(n, "supprimé"));
        return false;
    }
    if (files.store().error_code() != kOk) {
        msg.error(event_name(n) + " : la suppression a échoué (" +
                  files.last_error(files.agenda(), true) + ") ; l'enregistrement est toujours là.");
        return false;
    }
    files.agenda().close();
    if (removed) {
        *removed = {files.age.DATEEVENEMENT, std::string(files.age.UNIQUE.view()),
                    std::string(files.age.COMMENTAIRE.view())};
    }
    msg.note("supprimé : " + event_sentence(n, files.age) +
             (n < count ? " (les évènements suivants avancent d'un numéro)" : ""));
    return true;
}

std::optional<std::vector<EventRow>> read_events(const std::filesystem::path& folder,
                                                 Messages& msg) {
    AgendaFiles files(folder);
    std::vector<EventRow> rows;
    if (!files.open_agenda(Access::Read, msg)) {
        if (files.missing()) return rows;
        return std::nullopt;
    }
    bool read_all = files.walk(rt::store::Order::Record, msg, [&](std::int32_t n) {
        rows.push_back({n,
                        {files.age.DATEEVENEMENT, std::string(files.age.UNIQUE.view()),
                         std::string(files.age.COMMENTAIRE.view())}});
        return true;
    });
    files.agenda().close();
    if (!read_all) return std::nullopt;
    return rows;
}

}  // namespace agenda
