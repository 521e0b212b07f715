// The editor's CSV reader on any bytes; what it reads, written back as an export, reads the same.

#include <string_view>

#include "exchange_round_trip.h"
#include "formats/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const agenda::ReadResult first = agenda::csv::read(content);
    const auto events = fuzzsupport::as_exported(first.events);
    std::vector<agenda::Problem> left_out;
    const std::string text = agenda::csv::write(events, &left_out);
    fuzzsupport::check_reads_back(events, left_out, agenda::csv::read(text));
    return 0;
}
