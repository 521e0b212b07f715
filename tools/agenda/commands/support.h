#pragma once
// Pieces the commands share.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands.h"
#include "data/globales.h"
#include "reminder_rules.h"

namespace agenda {

// Warns when the reminder could never announce this event; `where` names the record or line
// ("EPHEMERI, enregistrement 4" ...). Code in Windows-1252.
void warn_if_never_announced(Messages& msg, std::string_view where, std::int32_t serial,
                             std::string_view code);

// Warns where the reminder's rules will surprise a user who just wrote this event: a monthly event
// on the 29th to 31st is silent in shorter months, a yearly one on 29 February outside leap
// years, and a recurring event dated ahead is announced before its date too. `today` is a serial.
void warn_about_surprises(Messages& msg, std::string_view where, std::int32_t serial,
                          std::string_view code, std::int32_t today);

// "05/02/2025  a!  « Anniversaire »", UTF-8.
std::string describe(const rappelette::AGE_Enregistrement& record);

// "EPHEMERI, enregistrement N".
std::string record_name(std::int32_t record);

// One announcement as du-jour and prochains show it: record number, "Le ..." text, type word, the
// event's text (Windows-1252, as stored) and "(très important)" when the pop-up follows.
std::string due_line(std::int32_t record, const ReminderDay::Due& due, std::string_view comment);

// Writes `text` padded with blanks to `width` characters (UTF-8 aware).
std::string pad(std::string_view text, std::size_t width);

}  // namespace agenda
