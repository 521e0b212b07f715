// supprimer: one event removed by its number.

#include "commands.h"
#include "operations/events.h"
#include "text/input.h"

namespace agenda {

int run_supprimer(Context& c) {
    auto n = parse_record_number(c.line.positional[0]);
    if (!n) {
        c.msg.error(n.error);
        return kUsage;
    }
    return delete_event(c, *n) ? kSuccess : kRefused;
}

}  // namespace agenda
