#pragma once
// The agenda as iCalendar: one VEVENT per event.
//
// Reading takes, from each VEVENT, DTSTART (its date; a time of day is dropped), SUMMARY (the
// text) and at most one RRULE: FREQ=YEARLY, MONTHLY or WEEKLY gives the codes a, m and h, no RRULE
// gives u; PRIORITY 1 to 4 marks the event important ("!"). Our own export also writes
// X-RAPPELETTE-CODE, the exact code, which wins when present and agrees with the RRULE. Whatever
// cannot be said with those codes (a daily rule, an end, an interval, exceptions, other BY parts)
// is a problem of its line, code or no code; so is a line of the event that cannot be read, and
// the event is then left out whole. Components other than VEVENT (time zones, alarms, to-dos) are
// passed over, and so is a property too long to read that the reader has no use for.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "interchange.h"
#include "local_time.h"

namespace agenda::ics {

// A date-time in UTC (DTSTART:…Z) counts on the local day `local_time` gives for it (the system's
// time zone by default); other date-times count on the day they are written with.
ReadResult read(std::string_view content, LocalTimeOfUtc local_time = local_time_of_utc);
// The same, a line at a time from `in`, into `result` (whose on_event may take the events).
void read(std::istream& in, ReadResult& result, LocalTimeOfUtc local_time = local_time_of_utc);

struct WriteResult {
    std::string text;               // CRLF line ends, lines folded at 75 octets
    std::vector<Problem> problems;  // events with no iCalendar form (line = record number)
};

// `dtstamp` is the UTC time of the export, as YYYYMMDDTHHMMSSZ.
WriteResult write(const std::vector<ExportEvent>& events, std::string_view dtstamp);

// The same a piece at a time, for an export of any size: the calendar's head, then each event
// (`occurrence`: 1 for the first of identical events in record order, 2 for the next ...), then
// its tail, appended to `out`.
std::string_view calendar_head();
std::string_view calendar_tail();
// Why `e` has no iCalendar form (a serial that is no date, a control character); "" when it has.
std::string unwritable(const ExportEvent& e);
void append_event(std::string& out, const ExportEvent& e, std::string_view dtstamp,
                  std::uint32_t occurrence);

// What an event is, for its UID: its date, code and text, and nothing of where it stands, so
// that a UID survives the renumbering of the records around it.
std::uint64_t identity_hash(std::int32_t serial, std::string_view code, std::string_view text);
// "<hash>@rappelette-agenda", "<hash>-2@rappelette-agenda" for the second identical event ...
std::string uid_for(std::uint64_t identity, std::uint32_t occurrence);

}  // namespace agenda::ics
