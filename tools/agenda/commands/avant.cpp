/*
 * Carries days of notice from --avant into an event's code, and from the code back into French
 * wording. advance_option reads the option through parse_advance, and with_advance_option passes
 * the result to code_with_advance, which builds the new code. The notice lives inside the code, so
 * the functions that describe it ask LIRE_CODE. Parsing failures travel back as Parsed errors for
 * the caller to print, while event_for_notice reports through c.msg itself.
 */
#include "commands/avant.h"

#include "calendar/preavis.h"
#include "commands/commands.h"
#include "commands/support.h"
#include "files/agenda_files.h"
#include "operations/events.h"
#include "text/input.h"
#include "text/typography.h"
#include "text/user_text.h"

namespace agenda {

using rappelette::PREAVIS_MAX;

Parsed<int> parse_advance(std::string_view utf8) {
    auto v = parse_integer(utf8);
    if (!v || *v < 0 || *v > PREAVIS_MAX) {
        return Parsed<int>::fail("« " + printable(utf8) +
                                 " » : donnez un nombre de jours de 1 à 365, ou 0 pour aucun "
                                 "préavis");
    }
    return Parsed<int>::ok(*v);
}

Parsed<std::optional<int>> advance_option(const CommandLine& line) {
    using R = Parsed<std::optional<int>>;
    const std::string* raw = line.value("avant");
    // An absent option is a success holding nothing, which callers must keep apart from a failure.
    if (!raw) return R::ok(std::nullopt);
    auto v = parse_advance(*raw);
    if (!v) return R::fail("--avant : " + v.error);
    return R::ok(*v);
}

Parsed<std::string> code_with_advance(std::string_view code, int days) {
    using R = Parsed<std::string>;
    if (!rappelette::LIRE_CODE(code).connu) {
        // No notice asked for: nothing to refuse, the code stays as it is.
        if (days == 0) return R::ok(std::string(code));
        return R::fail("le code « " + shown_store_text(code) +
                       " » n'est jamais annoncé : un préavis n'y a pas de sens (donnez aussi "
                       "--code, par exemple --code a)");
    }
    // Zero days on a known code also comes here, so that a notice it already had is replaced.
    return R::ok(rappelette::CODE_AVEC_PREAVIS(code, days));
}

std::optional<EventValues> event_for_notice(const Context& c, std::int32_t n) {
    AgendaFiles files(c.folder);
    if (!open_to_change(files, n, c.msg)) return std::nullopt;
    if (!read_record(files, n, c.msg)) return std::nullopt;
    EventValues now = values_of(files.age);
    // Closed before returning, so the caller gets the values without an open agenda behind them.
    files.agenda().close();
    return now;
}

Parsed<std::string> with_advance_option(const Context& c, const std::string& code) {
    auto days = advance_option(c.line);
    if (!days) return Parsed<std::string>::fail(days.error);
    // Tests whether the option was given, not its number: --avant 0 holds a 0 and goes on to
    // code_with_advance.
    if (!*days) return Parsed<std::string>::ok(code);
    return code_with_advance(code, **days);
}

std::string advance_heading(int days_before) {
    if (days_before <= 0) return {};
    if (days_before == 1) return "demain" + french_spacing(" : ");
    return "dans " + std::to_string(days_before) + "\u00A0jours" + french_spacing(" : ");
}

std::string notice_hint(std::string_view code) {
    const std::size_t dash = code.find('-');
    if (dash == std::string_view::npos || rappelette::LIRE_CODE(code).connu) return {};
    // The part before the dash must be a rule by itself: "a-03" is unknown but "a" is known, so
    // the hint is given; with an unknown beginning, the notice is not what is wrong.
    if (!rappelette::LIRE_CODE(code.substr(0, dash)).connu) return {};
    return " ; un préavis s'écrit d'un tiret suivi du nombre de jours, de 1 à 365, sans zéro "
           "devant (« a-3 »)";
}

std::string advance_words(std::string_view code) {
    const rappelette::CODE_LU lu = rappelette::LIRE_CODE(code);
    if (!lu.connu || lu.avant == 0) return {};
    if (lu.avant == 1) return ", prévenu la veille";
    return ", prévenu " + std::to_string(lu.avant) + " jours avant";
}

}  // namespace agenda
