#pragma once
// The operations on the agenda's events that the commands and the agenda window both call: one
// copy of each, with the command line's messages. Each opens the agenda for its own change only
// (42h), so that a reminder holding it makes the change fail at once with the same French
// message; each keeps what « annuler » needs to undo it (files/undo.h), so that a change made in
// the window is undone by the command line as one made there; each tells the user through the
// context's messages.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "data/globales.h"
#include "messages.h"
#include "text/parsed.h"

namespace agenda {

// An event as it is stored: the date's serial, the code and the text in Windows-1252. A field
// of the record is added here, in EventChange, and in the two conversions below.
struct EventValues {
    std::int32_t serial = 0;
    std::string code;
    std::string comment;
};

// What a change gives; an empty field is kept as it stands.
struct EventChange {
    std::optional<std::int32_t> serial;
    std::optional<std::string> code;
    std::optional<std::string> comment;
};

// A change that gives every field of `event`.
EventChange whole(const EventValues& event);

// The event of a record, and a record holding the event (its fields padded as the store wants).
EventValues values_of(const rappelette::AGE_Enregistrement& record);
void store_values(rappelette::AGE_Enregistrement& record, const EventValues& event);
// `change` written over the fields it gives.
void apply_change(rappelette::AGE_Enregistrement& record, const EventChange& change);

// One record of the agenda, with its number.
struct EventRow {
    std::int32_t record = 0;
    EventValues event;
};

// The warnings the reminder's rules call for about this event, as `ajouter` gives them:
// never announced, a monthly 29th to 31st, 29 February, a recurring event dated ahead.
void warn_about_event(const Context& c, std::string_view where, const EventValues& event);
// The same warnings, each a clause without saying where it is (UTF-8, in small letters), in
// the same order, for a box that words them as sentences of its own.
std::vector<std::string> event_warnings(const Context& c, const EventValues& event);

// Whether the same event twice is added, or refused as the slip it most often is.
enum class Twins : std::uint8_t { Allowed, Refused };

// Adds the event; its record number, or 0 after telling why. `cut` warns that its text was cut.
// With Twins::Refused, an event the agenda holds already is not added: its number goes into
// `twin` (0 otherwise) and 0 is returned, nothing told. `c` gives the folder, the clock of the
// warnings and where the messages go.
std::int32_t add_event(const Context& c, const EventValues& event, bool cut,
                       Twins twins = Twins::Allowed, std::int32_t* twin = nullptr);

// Changes record `n`, refused when it moved meanwhile; false after telling why. With
// `expected` (what a list showed under that number), refused too when the record read is no
// longer that event: another program's change must not be written over.
bool change_event(const Context& c, std::int32_t n, const EventChange& change, bool cut,
                  const EventValues* expected = nullptr);

// Removes record `n`; what it held goes into `removed`. False after telling why; `expected` as
// for change_event.
bool delete_event(const Context& c, std::int32_t n, EventValues* removed = nullptr,
                  const EventValues* expected = nullptr);

// Undoes the last add, change or deletion kept, by whichever screen it was made; false after
// telling why not. What was undone is told as a note; `record` gets the number the event has
// after the undo (0 when it left the agenda).
bool undo_last(const Context& c, std::int32_t* record = nullptr);

// Every record in record order; nothing after telling why a read failed. A missing agenda is
// an empty list (told as the note of a read).
std::optional<std::vector<EventRow>> read_events(const std::filesystem::path& folder,
                                                 Messages& msg);

// The word a search looks for, from the user's UTF-8 text: folded as the search compares
// (case and accents aside). Refused when it cannot be stored or is blank.
Parsed<std::string> search_key(std::string_view utf8);
// Whether the event's text holds the key.
bool matches_search(std::string_view comment, std::string_view key);

}  // namespace agenda
