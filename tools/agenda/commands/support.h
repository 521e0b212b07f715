#pragma once
// Pieces the commands share.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands.h"
#include "data/globales.h"
#include "files/agenda_files.h"
#include "reminder_rules.h"
#include "text/parsed.h"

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

// The date of `ajouter` or `modifier`: a date text, or a raw serial given with --serie.
Parsed<std::int32_t> date_or_serial(const std::string* date, const std::string* serial);

// Opens the agenda to change record `n`, which a missing agenda cannot have: none is created.
bool open_to_change(AgendaFiles& files, std::int32_t n, Messages& msg);

// Reads record `n` for a change; false after telling the user why not.
bool read_record(AgendaFiles& files, std::int32_t n, Messages& msg);

// Another program changed the agenda between the read of record `n` and its write: the number
// may now name another event, which must not be touched in its place. `done` says what was not
// done ("modifié").
std::string moved_meanwhile(std::int32_t n, std::string_view done);

// Today's serial on the command's clock.
std::int32_t today(const Context& c);

}  // namespace agenda
