// modifier: one event changed in place, under its number.

#include "commands.h"
#include "commands/avant.h"
#include "operations/events.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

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
    // Three levels to keep apart: `!advance` is an option that could not be parsed, `!*advance` an
    // option not given, and `**advance` the days themselves.
    if (!advance) {
        c.msg.error(advance.error);
        return kUsage;
    }
    if (!date_text && !serial_text && !code_text && !comment_text && !*advance) {
        c.msg.error("rien à modifier : donnez --date, --serie, --code, --texte ou --avant");
        return kUsage;
    }
    // Left unset, date, code and comment mean that the user gave nothing for that field; they go
    // to change_event as they are.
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
        // The new code is checked alone first, then again with its notice, since adding the days
        // can fail where the bare code passed. Setting `code` here also keeps the later step from
        // reading the event.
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
        // `cut` is filled by store_comment and handed on to change_event; it stays false when no
        // text was given.
        auto t = store_comment(*comment_text, c.line.has("couper"), &cut);
        if (!t) {
            c.msg.error(event_name(*n) + " : " + t.error + " ; rien n'a été modifié.");
            return kUsage;
        }
        comment = *t;
    }

    // The notice alone: the event keeps its code, with these days; the change is refused when
    // the event read for it is no longer there as it was.
    std::optional<EventValues> now;
    // Only reached when --avant comes without --code: the days must then be joined to the code
    // already stored, so the event has to be read first.
    if (*advance && !code) {
        now = event_for_notice(c, *n);
        if (!now) return kRefused;
        auto with = code_with_advance(now->code, **advance);
        if (!with) {
            c.msg.error(event_name(*n) + " : " + with.error + " ; rien n'a été modifié.");
            return kUsage;
        }
        code = *with;
    }
    // `now` goes along only when the new code was built from the stored one; with a code typed by
    // the user nothing was read, and the pointer is null.
    return change_event(c, *n, {date, code, comment}, cut, now ? &*now : nullptr) ? kSuccess
                                                                                  : kRefused;
}

}  // namespace agenda
