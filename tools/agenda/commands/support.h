#pragma once
// Pieces the commands share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "data/globales.h"
#include "files/agenda_files.h"
#include "files/undo.h"
#include "reminder_rules.h"
#include "text/parsed.h"

namespace agenda {

// Why the reminder could never announce this event, as a clause without saying where it is
// (UTF-8, in small letters: "le code « x » n'est compris…"); nothing when it can be. Code in
// Windows-1252.
std::optional<std::string> never_announced_warning(std::int32_t serial, std::string_view code);

// Warns when the reminder could never announce this event; `where` names the record or line
// ("EPHEMERI, enregistrement 4" ...), in front of never_announced_warning's clause.
void warn_if_never_announced(Messages& msg, std::string_view where, std::int32_t serial,
                             std::string_view code);

// Warns where the reminder's rules will surprise a user who just wrote this event: a monthly event
// on the 29th to 31st is silent in shorter months, a yearly one on 29 February outside leap
// years, and a recurring event dated ahead whose rule fires before that date is announced then
// too (the first such day, on the command's clock, is named; the reminder's own rules say it).
void warn_about_surprises(const Context& c, std::string_view where, std::int32_t serial,
                          std::string_view code);
// The same surprises, each a clause without saying where it is, for a screen that words its
// boxes itself; warn_about_surprises puts `where` in front of each.
std::vector<std::string> surprise_warnings(const Context& c, std::int32_t serial,
                                           std::string_view code);

// "évènement n° N", as everyday commands name an event (verifier and the exports name the file).
std::string event_name(std::int32_t record);

// "n° 15, le 14/07 chaque année, « Fête nationale »": an event in a sentence, UTF-8, with French
// spacing around the editor's words and the user's text left as it is.
std::string event_sentence(std::int32_t record, const rappelette::AGE_Enregistrement& event);

// Whether two events are the same one: same date, code and text (trailing blanks aside), as
// an import tells an event the agenda holds already.
bool same_event(const rappelette::AGE_Enregistrement& a, const rappelette::AGE_Enregistrement& b);

// "EPHEMERI, enregistrement N".
std::string record_name(std::int32_t record);

// One announcement as du-jour and prochains show it: record number, "Le ..." text, type word, the
// event's text (Windows-1252, as stored) and "(très important)" when the pop-up follows.
std::string due_line(std::int32_t record, const ReminderDay::Due& due, std::string_view comment);

// Writes `text` padded with blanks to `width` characters (UTF-8 aware).
std::string pad(std::string_view text, std::size_t width);

// `text` (UTF-8) in lines of at most `width` characters, broken at blanks, a word longer than a
// line cut where the line ends. At least one line, empty for an empty text.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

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

// Keeps `image` for "annuler", after the change it describes; a failure is told as a warning, the
// change itself being done.
void keep_for_undo(const Context& c, const UndoImage& image);

// Today's serial on the command's clock.
std::int32_t today(const Context& c);

}  // namespace agenda
