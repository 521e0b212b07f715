#pragma once
// Import and export as the commands and the agenda window both run them: the same formats
// (CSV, iCalendar), the same checks and the same report (how many were added, which lines were
// refused and why), told through the context's messages.

#include <filesystem>

#include "commands/commands.h"

namespace agenda {

struct ImportOptions {
    bool partial = false;  // the events that can be read are added beside the lines refused
    bool cut = false;      // a text longer than 120 characters is cut instead of refused
};

// Imports `file` into the agenda of `c`; the importer's exit code.
int import_events(const Context& c, const std::filesystem::path& file, const ImportOptions& o);

// Exports the agenda of `c` into `file`, in the format its extension names (.csv, .ics); the
// exporter's exit code.
int export_events(const Context& c, const std::filesystem::path& file);

}  // namespace agenda
