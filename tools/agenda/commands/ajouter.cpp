// ajouter: one event added, the number it got written out.

#include "commands.h"
#include "operations/events.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

int run_ajouter(Context& c) {
    const auto& pos = c.line.positional;
    const std::string* serial = c.line.value("serie");
    std::size_t expected = serial ? 2 : 3;
    if (pos.size() != expected) {
        c.msg.error(serial ? "avec --serie, donnez le CODE et le TEXTE, sans DATE"
                           : "il faut une DATE, un CODE et un TEXTE ; usage : rappelette-agenda " +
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
    if (!code) {
        c.msg.error(code.error);
        return kRefused;
    }
    bool cut = false;
    auto text = store_comment(pos[expected - 1], c.line.has("couper"), &cut);
    if (!text) {
        c.msg.error(text.error);
        return kRefused;
    }

    const std::int32_t n = add_event(c.folder, {*date, *code, *text}, cut, today(c), c.msg);
    if (n == 0) return kRefused;
    c.out << n << '\n';
    return kSuccess;
}

}  // namespace agenda
