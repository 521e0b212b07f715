#pragma once
// The settings the commands and the agenda window both change: the re-check interval and the
// look back on missed days kept in RAPPELS, and the reminder's start at login. One copy of each,
// with the command line's messages.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "messages.h"
#include "text/parsed.h"

namespace agenda {

// The re-check interval in hundredths of a second: 0 when RAPPELS is missing or empty, as the
// reminder reads it; nothing after telling why it cannot be read.
std::optional<std::int32_t> read_interval(const std::filesystem::path& folder, Messages& msg);

// Sets it, a start stamp the reminder wrote being kept; false after telling why (nothing is
// then changed). Told as « intervalle réglé à … ».
bool set_interval(const std::filesystem::path& folder, std::int32_t hundredths, Messages& msg);

// What the user typed, read as `intervalle` reads it (1h30, 45m, 0 …).
Parsed<std::int32_t> parse_interval(std::string_view utf8);

// The interval as `intervalle` shows it: « 1 h 30 min (540000 centièmes de seconde) ».
std::string interval_report(std::int32_t hundredths);

// The interval in plain words: « toutes les 1 h 30 min », « jamais » for 0 and below.
std::string interval_words(std::int32_t hundredths);

// The look back on missed days, in days, from record 2 of RAPPELS: 0 (none) when RAPPELS or
// its record 2 is missing, as the reminder reads it; nothing after telling why it cannot be
// read. A value outside 1 to 365 is kept as it is stored; look_back_is_on says whether it works.
std::optional<std::int32_t> read_look_back(const std::filesystem::path& folder, Messages& msg);
bool look_back_is_on(std::int32_t days);

// Sets it (0: none), on the clock of `c`: turned on, it looks back from today on, the days
// before it was asked for being none of its business; the day the reminder stamped while it
// was on is kept. False after telling why (nothing is then changed); told as « rattrapage
// réglé à … ».
bool set_look_back(const Context& c, std::int32_t days);

// What the user typed, read as `rattrapage` reads it: 0 to 365.
Parsed<std::int32_t> parse_look_back(std::string_view utf8);

// The look back as `rattrapage` shows it: « 7 jours : au premier lancement d'un jour, … ».
std::string look_back_report(std::int32_t days);

// Whether the reminder starts at login, and in which folder (when the entry names one);
// nothing after telling why the entry's place is unknown.
struct LoginStart {
    bool enabled = false;
    std::optional<std::string> folder;
};
std::optional<LoginStart> login_start(Messages& msg);

// Starts the reminder at login in the folder of `c`, made when missing and remembered as the
// one the user chose; false after telling why.
bool enable_login_start(const Context& c);

// No longer starts it; false after telling why.
bool disable_login_start(Messages& msg);

}  // namespace agenda
