// supprimer: one event removed by its number.

#include "commands.h"
#include "files/agenda_files.h"
#include "support.h"
#include "text/input.h"

namespace agenda {

using rt::store::kOk;

int run_supprimer(Context& c) {
    auto n = parse_record_number(c.line.positional[0]);
    if (!n) {
        c.msg.error(n.error);
        return kUsage;
    }
    AgendaFiles files(c.folder);
    if (!open_to_change(files, *n, c.msg)) return kRefused;
    if (!read_record(files, *n, c.msg)) return kRefused;
    std::int32_t count = files.agenda().records();
    files.agenda().erase();
    if (files.store().error_code() == rt::store::kRecordChanged) {
        c.msg.error(moved_meanwhile(*n, "supprimé"));
        return kRefused;
    }
    if (files.store().error_code() != kOk) {
        c.msg.error(record_name(*n) + " : la suppression a échoué (" +
                    files.last_error(files.agenda(), true) +
                    ") ; l'enregistrement est toujours là.");
        return kRefused;
    }
    files.agenda().close();
    c.msg.note(record_name(*n) + " supprimé : " + describe(files.age) +
               (*n < count ? " (les enregistrements suivants avancent d'un numéro)" : ""));
    return kSuccess;
}

}  // namespace agenda
