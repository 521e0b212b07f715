/*
 * Runs the importer and exporter commands for a caller that has no typed command line, by building
 * that line in memory: the command found by its name, the file as the single positional argument,
 * the flags as options with empty values. The command's exit code comes back unchanged.
 */
#include "exchange.h"

#include "files/file_io.h"

namespace agenda {

namespace {

// The command's own line, so that a screen runs exactly what `rappelette-agenda` runs.
int run_as(const Context& c, std::string_view name, std::vector<std::string> positional,
           const std::vector<std::string>& flags, int (*command)(Context&)) {
    CommandLine line;
    line.command = find_command(name);
    line.positional = std::move(positional);
    for (const auto& f : flags) line.options[f] = "";
    // Folder, output, messages and clock are the caller's; the line alone is new.
    Context run{line, c.folder, c.out, c.msg, c.now, c.long_date_pattern};
    return command(run);
}

}  // namespace

int import_events(const Context& c, const std::filesystem::path& file, const ImportOptions& o) {
    std::vector<std::string> flags;
    if (o.partial) flags.push_back("partiel");
    if (o.cut) flags.push_back("couper");
    return run_as(c, "importer", {path_text(file)}, flags, run_importer);
}

int export_events(const Context& c, const std::filesystem::path& file) {
    return run_as(c, "exporter", {path_text(file)}, {}, run_exporter);
}

}  // namespace agenda
