// modifier: one event changed in place, under its number.

#include "commands.h"
#include "commands/avant.h"
#include "files/agenda_files.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

using rt::store::kOk;

int run_modifier(Context& c) {
    auto n = parse_record_number(c.line.positional[0]);
    if (!n) {
        c.msg.error(n.error);
        return kUsage;
    }
    const std::string* date_text = c.line.value("date");
    const std::string* serial_text = c.line.value("serie");
    const std::string* code_text = c.line.value("code");
    const std::string* comment_text = c.line.value("texte");
    if (date_text && serial_text) {
        c.msg.error("donnez --date ou --serie, pas les deux");
        return kUsage;
    }
    const auto advance = advance_option(c.line);
    if (!advance) {
        c.msg.error(advance.error);
        return kUsage;
    }
    if (!date_text && !serial_text && !code_text && !comment_text && !*advance) {
        c.msg.error("rien à modifier : donnez --date, --serie, --code, --texte ou --avant");
        return kUsage;
    }
    std::optional<std::int32_t> date;
    if (date_text || serial_text) {
        auto d = date_or_serial(date_text, serial_text);
        if (!d) {
            c.msg.error(d.error);
            return kUsage;
        }
        date = *d;
    }
    std::optional<std::string> code, comment;
    bool cut = false;
    if (code_text) {
        auto k = store_code(*code_text);
        if (!k) {
            c.msg.error(event_name(*n) + " : " + k.error + " ; rien n'a été modifié.");
            return kUsage;
        }
        code = *k;
        if (*advance) {
            auto with = code_with_advance(*code, **advance);
            if (!with) {
                c.msg.error(event_name(*n) + " : " + with.error + " ; rien n'a été modifié.");
                return kUsage;
            }
            code = *with;
        }
    }
    if (comment_text) {
        auto t = store_comment(*comment_text, c.line.has("couper"), &cut);
        if (!t) {
            c.msg.error(event_name(*n) + " : " + t.error + " ; rien n'a été modifié.");
            return kUsage;
        }
        comment = *t;
    }

    AgendaFiles files(c.folder);
    if (!open_to_change(files, *n, c.msg)) return kRefused;
    if (!read_record(files, *n, c.msg)) return kRefused;
    if (*advance && !code) {
        // The notice alone: the event keeps its code, with these days.
        auto with = code_with_advance(files.age.UNIQUE.view(), **advance);
        if (!with) {
            files.agenda().close();
            c.msg.error(event_name(*n) + " : " + with.error + " ; rien n'a été modifié.");
            return kUsage;
        }
        code = *with;
    }
    UndoImage image;
    image.change = UndoImage::Change::Changed;
    image.record = *n;
    image.before = files.age;
    forget_undo_image(c.folder);
    if (date) files.age.DATEEVENEMENT = *date;
    if (code) files.age.UNIQUE = *code;
    if (comment) files.age.COMMENTAIRE = *comment;
    files.agenda().put();
    if (files.store().error_code() == rt::store::kRecordChanged) {
        c.msg.error(moved_meanwhile(*n, "modifié"));
        return kRefused;
    }
    if (files.store().error_code() != kOk) {
        c.msg.error(event_name(*n) + " : la modification n'a pas pu être écrite (" +
                    files.last_error(files.agenda(), true) +
                    ") ; l'évènement est resté tel qu'il était.");
        return kRefused;
    }
    image.after = files.age;
    image.count_after = files.agenda().records();
    files.agenda().close();
    keep_for_undo(c, image);
    if (cut) c.msg.warning(event_name(*n) + " : le texte a été coupé à 120 caractères");
    warn_if_never_announced(c.msg, event_name(*n), files.age.DATEEVENEMENT,
                            files.age.UNIQUE.view());
    warn_about_surprises(c, event_name(*n), files.age.DATEEVENEMENT, files.age.UNIQUE.view());
    c.msg.note("modifié : " + event_sentence(*n, files.age));
    return kSuccess;
}

}  // namespace agenda
