#pragma once
// The runtime of the journal screen (docs/formats/journal.md) as tests and benchmarks build it
// directly, without the environment that make_platform_runtime reads.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/ui/journal/journal_window_layer.h"

namespace rt {

// A journal runtime for tests: the script as lines, the journal into `journal` (which must
// outlive the runtime), the virtual clock starting at `start`. Program starts are only recorded.
std::unique_ptr<Runtime> make_journal_runtime(const std::filesystem::path& directory,
                                              const std::vector<std::string>& actions,
                                              std::ostream& journal, system::LocalTime start,
                                              ui::journal::JournalOptions options = {});

}  // namespace rt
