// The editor's iCalendar reader on any bytes; what it reads, written back as an export, reads
// the same; each event fitted for the agenda as the import fits it has a text the agenda can
// hold, but for what the store itself refuses by name (a control character). The local zone is
// taken as UTC, so that a run does not depend on the machine's.

#include <string_view>

#include "exchange_round_trip.h"
#include "formats/calendar_fit.h"
#include "formats/icalendar.h"
#include "fuzz_support.h"
#include "runtime/text/utf8.h"
#include "text/user_text.h"

namespace {

std::optional<agenda::CivilTime> as_utc(const agenda::CivilTime& utc) { return utc; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const agenda::ReadResult first = agenda::ics::read(content, as_utc);
    for (const auto& e : first.events) {
        const auto fit = agenda::fit_calendar_event(e);
        fuzzsupport::check(agenda::to_store_text(fit.text) ||
                               !agenda::control_character_in(fit.text).empty() ||
                               !rt::text::utf8::valid(fit.text),
                           "a fitted text is one the agenda can hold");
    }
    const auto events = fuzzsupport::as_exported(first.events);
    const auto written = agenda::ics::write(events, "20250101T000000Z");
    fuzzsupport::check_reads_back(events, written.problems,
                                  agenda::ics::read(written.text, as_utc));
    return 0;
}
