// ajouter: one event added, the number it got written out.

#include "commands.h"
#include "commands/avant.h"
#include "operations/events.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

// Checks the arguments from left to right, then adds a single event and prints it with its record
// number. Date, code and text are each converted to their stored form first, and the first failure
// returns kUsage before add_event is reached. With --serie the serial replaces DATE, so the code
// and text are found by counting back from the expected number of arguments.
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
    // Two arguments pass the count above even when they are DATE and CODE with the text forgotten;
    // the date would then be taken for the code.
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

    const EventValues event{*date, *code, *text};
    std::int32_t twin = 0;
    // The same event twice is a slip far more often than a wish: it would be announced twice.
    const std::int32_t n =
        add_event(c, event, cut, c.line.has("double") ? Twins::Allowed : Twins::Refused, &twin);
    // Looked at before n, so finding the event already there ends in a note and kSuccess, not in
    // kRefused.
    if (twin != 0) {
        rappelette::AGE_Enregistrement found{};
        store_values(found, event);
        c.msg.note("déjà dans l'agenda : " + event_sentence(twin, found) +
                   " ; rien n'a été ajouté (--double l'ajoute une seconde fois)");
        return kSuccess;
    }
    if (n == 0) return kRefused;
    rappelette::AGE_Enregistrement added{};
    store_values(added, event);
    c.out << "Ajouté" << french_spacing(" : ") << event_sentence(n, added) << '\n';
    return kSuccess;
}

}  // namespace agenda
