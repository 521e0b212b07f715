#pragma once
// The operations on the agenda's events that the commands and the agenda window both call: one
// copy of each, with the command line's messages. Each opens the agenda for its own change only
// (42h), so that a reminder holding it makes the change fail at once with the same French
// message, and each tells the user through `msg`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "messages.h"

namespace agenda {

// An event as it is stored: the date's serial, the code and the text in Windows-1252.
struct EventValues {
    std::int32_t serial = 0;
    std::string code;
    std::string comment;
};

// One record of the agenda, with its number.
struct EventRow {
    std::int32_t record = 0;
    EventValues event;
};

// The warnings the reminder's rules call for about this event, as `ajouter` gives them:
// never announced, a monthly 29th to 31st, 29 February, a recurring event dated ahead.
void warn_about_event(const Context& c, std::string_view where, const EventValues& event);

// Adds the event; its record number, or 0 after telling why. `cut` warns that its text was cut.
// `c` gives the folder, the clock of the warnings and where the messages go.
std::int32_t add_event(const Context& c, const EventValues& event, bool cut);

// What a change gives; an empty field is kept as it stands.
struct EventChange {
    std::optional<std::int32_t> serial;
    std::optional<std::string> code;
    std::optional<std::string> comment;
};

// Changes record `n`, refused when it moved meanwhile; false after telling why. With
// `expected` (what a list showed under that number), refused too when the record read is no
// longer that event: another program's change must not be written over.
bool change_event(const Context& c, std::int32_t n, const EventChange& change, bool cut,
                  const EventValues* expected = nullptr);

// Removes record `n`; what it held goes into `removed` (for an undo). False after telling why;
// `expected` as for change_event.
bool delete_event(const Context& c, std::int32_t n, EventValues* removed = nullptr,
                  const EventValues* expected = nullptr);

// Every record in record order; nothing after telling why a read failed. A missing agenda is
// an empty list (told as the note of a read).
std::optional<std::vector<EventRow>> read_events(const std::filesystem::path& folder,
                                                 Messages& msg);

}  // namespace agenda
