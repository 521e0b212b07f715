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
    UndoImage image;
    image.change = UndoImage::Change::Removed;
    image.record = *n;
    image.before = files.age;
    image.count_after = count - 1;
    forget_undo_image(c.folder);
    files.agenda().erase();
    if (files.store().error_code() == rt::store::kRecordChanged) {
        c.msg.error(moved_meanwhile(*n, "supprimé"));
        return kRefused;
    }
    if (files.store().error_code() != kOk) {
        c.msg.error(event_name(*n) + " : la suppression a échoué (" +
                    files.last_error(files.agenda(), true) + ") ; l'évènement est toujours là.");
        return kRefused;
    }
    files.agenda().close();
    keep_for_undo(c, image);
    c.msg.note("supprimé : " + event_sentence(*n, image.before) +
               (*n < count ? " (les évènements suivants avancent d'un numéro)" : ""));
    return kSuccess;
}

}  // namespace agenda
