// ajouter: one event added, the number it got written out.

#include "commands.h"
#include "commands/avant.h"
#include "data/fichiers.h"
#include "files/agenda_files.h"
#include "files/undo.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

using rt::store::kOk;

int run_ajouter(Context& c) {
    const auto& pos = c.line.positional;
    const std::string* serial = c.line.value("serie");
    std::size_t expected = serial ? 2 : 3;
    if (pos.size() != expected) {
        c.msg.error(
            serial ? "avec --serie, donnez le CODE et le TEXTE, sans DATE"
                   : "il faut une DATE, un CODE et un TEXTE ; utilisation : rappelette-agenda " +
                         std::string(c.line.command->synopsis));
        return kUsage;
    }
    if (serial && parse_date(pos[0])) {
        c.msg.error("avec --serie, donnez le CODE et le TEXTE, sans DATE");
        return kUsage;
    }
    auto date = date_or_serial(serial ? nullptr : &pos[0], serial);
    if (!date) {
        c.msg.error(date.error);
        return kUsage;
    }
    auto code = store_code(pos[expected - 2]);
    if (code) code = with_advance_option(c, *code);
    if (!code) {
        c.msg.error(code.error);
        return kUsage;
    }
    bool cut = false;
    auto text = store_comment(pos[expected - 1], c.line.has("couper"), &cut);
    if (!text) {
        c.msg.error(text.error);
        return kUsage;
    }

    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, c.msg)) return kRefused;
    rappelette::AGE_Enregistrement event{};
    event.DATEEVENEMENT = *date;
    event.UNIQUE = *code;
    event.COMMENTAIRE = *text;
    // The same event twice is a slip far more often than a wish: it would be announced twice.
    if (!c.line.has("double")) {
        // A twin has the same date: only records of that date are copied out to be compared,
        // so the check costs a plain walk of the agenda, not a copy of every record.
        std::int32_t twin = 0;
        if (!files.walk_pieces(c.msg, [&](const rt::store::File::Piece& piece) {
                for (std::uint32_t i = 0; i < piece.count; ++i) {
                    if (rappelette::DATE_EN_PLACE(piece, i) != event.DATEEVENEMENT) continue;
                    const auto n = static_cast<std::int32_t>(piece.first + i);
                    files.agenda().take(n);
                    if (!same_event(files.age, event)) continue;
                    twin = n;
                    return false;
                }
                return true;
            })) {
            return kRefused;
        }
        if (twin != 0) {
            files.agenda().close();
            c.msg.note("déjà dans l'agenda : " + event_sentence(twin, event) +
                       " ; rien n'a été ajouté (--double l'ajoute une seconde fois)");
            return kSuccess;
        }
    }
    forget_undo_image(c.folder);
    files.age = event;
    files.agenda().add();
    if (files.store().error_code() != kOk) {
        c.msg.error("l'évènement n'a pas pu être ajouté à l'agenda (" +
                    files.last_error(files.agenda(), true) + ").");
        return kRefused;
    }
    const std::int32_t n = files.agenda().current_record();
    UndoImage image;
    image.change = UndoImage::Change::Added;
    image.record = n;
    image.count_after = files.agenda().records();
    image.after = files.age;
    files.agenda().close();
    keep_for_undo(c, image);
    if (cut) c.msg.warning(event_name(n) + " : le texte a été coupé à 120 caractères");
    warn_if_never_announced(c.msg, event_name(n), *date, *code);
    warn_about_surprises(c, event_name(n), *date, *code);
    c.out << "Ajouté" << french_spacing(" : ") << event_sentence(n, image.after) << '\n';
    return kSuccess;
}

}  // namespace agenda
