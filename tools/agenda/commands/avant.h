#pragma once
// Days of notice ("--avant J" of ajouter and modifier): read from the command line and written
// into the event's code, where the reminder reads them ("a" with 3 days is stored "a-3").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "text/parsed.h"

namespace agenda {

// Days of notice as the user wrote them (UTF-8): 0 (no notice) to 365; refused with the words
// that say what is taken, without naming where they were written.
Parsed<int> parse_advance(std::string_view utf8);

// --avant J as given: nothing when absent; 0 (no notice) to 365 days.
Parsed<std::optional<int>> advance_option(const CommandLine& line);

// `code` (Windows-1252, as stored) with `days` of notice in place of any it had; refused for a
// code the reminder never announces, to which no notice can belong (0 days leave it as it is).
Parsed<std::string> code_with_advance(std::string_view code, int days);

struct Context;
struct EventValues;

// Record `n` as it stands, for a change of its notice alone; nothing after telling why not.
std::optional<EventValues> event_for_notice(const Context& c, std::int32_t n);

// The stored code of `ajouter` with its --avant, if given.
Parsed<std::string> with_advance_option(const Context& c, const std::string& code);

// "dans 3 jours : " / "demain : " before the text of an announcement made on a day of notice;
// empty for one made on its day.
std::string advance_heading(int days_before);

// For a code that is no code but reads as a rule with a notice written wrong ("a-03", "u-400",
// "a-"): the hint that tells how it is written; empty otherwise.
std::string notice_hint(std::string_view code);

// ", prévenu 3 jours avant" / ", prévenu la veille" for a code with notice; empty without.
std::string advance_words(std::string_view code);

}  // namespace agenda
