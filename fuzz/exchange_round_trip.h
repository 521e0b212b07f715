#pragma once
// Events read from an import file, exported again as the editor would export them from the
// agenda: what the writer accepts must read back the same.

#include <string>
#include <vector>

#include "formats/interchange.h"

namespace fuzzsupport {

std::vector<agenda::ExportEvent> as_exported(const std::vector<agenda::ReadEvent>& events);
void check_reads_back(const std::vector<agenda::ExportEvent>& written,
                      const std::vector<agenda::Problem>& left_out,
                      const agenda::ReadResult& again);

}  // namespace fuzzsupport
