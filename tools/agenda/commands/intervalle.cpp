// intervalle: the re-check interval RAP:RAPPELS, in record 1 of RAPPELS.

#include "commands.h"
#include "operations/settings.h"
#include "text/input.h"

namespace agenda {

int run_intervalle(Context& c) {
    const std::string* raw = c.line.value("centiemes");
    // Giving either form makes this a change; with neither, the command just reads the interval
    // and prints it.
    bool setting = raw || !c.line.positional.empty();
    if (raw && !c.line.positional.empty()) {
        c.msg.error("donnez une DUREE ou --centiemes, pas les deux");
        return kUsage;
    }
    if (!setting) {
        const auto v = read_interval(c.folder, c.msg);
        if (!v) return kRefused;
        c.out << interval_report(*v) << '\n';
        return kSuccess;
    }
    // Both parsers give the same kind of result, so one check serves the two forms; text that
    // fails here is a usage error, while a failed read or write gives kRefused.
    auto v = raw ? parse_integer(*raw) : parse_interval(c.line.positional[0]);
    if (!v) {
        c.msg.error((raw ? "--centiemes : " : "") + v.error);
        return kUsage;
    }
    return set_interval(c.folder, *v, c.msg) ? kSuccess : kRefused;
}

}  // namespace agenda
