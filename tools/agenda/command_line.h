#pragma once
// The command line: global options, one command, its options and its positional arguments.
//
// Options are written --name or --name=value, anywhere after the program name; "--" ends them so
// that a text may begin with a dash. Each command declares the options it knows; the command
// itself checks what its positional arguments mean.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agenda {

struct OptionSpec {
    std::string_view name;  // without the dashes
    bool takes_value;
};

struct CommandSpec {
    std::string_view name;
    std::vector<OptionSpec> options;
    std::size_t min_positional;
    std::size_t max_positional;
    std::string_view synopsis;  // "ajouter DATE CODE TEXTE", for usage messages
    std::string_view summary;   // one line for --aide
};

// Every command of the editor, in the order --aide lists them.
const std::vector<CommandSpec>& command_specs();
const CommandSpec* find_command(std::string_view name);

// Whether a word has letters beyond ASCII (an accent, as French writes "vérifier").
bool has_accents(std::string_view word);

// The one of `names` that `typed` is, exactly or with French accents on its letters
// ("désactiver" is "desactiver"); `typed` itself when it is none of them.
std::string_view word_as_meant(std::string_view typed, const std::vector<std::string_view>& names);

struct CommandLine {
    std::string folder;  // --dossier; empty means the current folder
    bool help = false;
    bool version = false;
    const CommandSpec* command = nullptr;                     // null only with help or version
    std::map<std::string, std::string, std::less<>> options;  // a flag maps to ""
    std::vector<std::string> positional;

    bool has(std::string_view option) const { return options.find(option) != options.end(); }
    const std::string* value(std::string_view option) const {
        auto it = options.find(option);
        return it == options.end() ? nullptr : &it->second;
    }
};

struct CommandLineResult {
    std::optional<CommandLine> line;
    std::string error;  // French, UTF-8, when line is empty
};

// When `extra`, an argument the command does not take, is a date and the command takes its day
// from an option (--date, --depuis), the message that says so; else empty.
std::string day_option_hint(const CommandSpec& c, std::string_view extra);

// `args` are the arguments after the program name, in UTF-8.
CommandLineResult parse_command_line(const std::vector<std::string>& args);

}  // namespace agenda
