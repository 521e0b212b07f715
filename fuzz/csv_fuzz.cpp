// The editor's CSV reader on any bytes, decoded first as the import decodes its file (UTF-16 by
// its mark, Windows-1252 when it is not UTF-8); what it reads, written back as an export, reads
// the same.

#include <sstream>
#include <string_view>

#include "exchange_round_trip.h"
#include "formats/csv.h"
#include "formats/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream raw(std::string(reinterpret_cast<const char*>(data), size));
    agenda::DecodedInput input(raw);
    input.windows1252_unless_utf8();
    agenda::ReadResult first;
    agenda::csv::read(input.stream(), first);
    const auto events = fuzzsupport::as_exported(first.events);
    std::vector<agenda::Problem> left_out;
    const std::string text = agenda::csv::write(events, &left_out);
    fuzzsupport::check_reads_back(events, left_out, agenda::csv::read(text));
    return 0;
}
