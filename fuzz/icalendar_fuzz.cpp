// The editor's iCalendar reader on any bytes; what it reads, written back as an export, reads
// the same. The local zone is taken as UTC, so that a run does not depend on the machine's.

#include <string_view>

#include "exchange_round_trip.h"
#include "formats/icalendar.h"

namespace {

std::optional<agenda::CivilTime> as_utc(const agenda::CivilTime& utc) { return utc; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const agenda::ReadResult first = agenda::ics::read(content, as_utc);
    const auto events = fuzzsupport::as_exported(first.events);
    const auto written = agenda::ics::write(events, "20250101T000000Z");
    fuzzsupport::check_reads_back(events, written.problems,
                                  agenda::ics::read(written.text, as_utc));
    return 0;
}
