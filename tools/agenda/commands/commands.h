#pragma once
// One function per command of the editor, on a shared context. Each returns the exit code.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_codes.h"
#include "messages.h"
#include "runtime/system/clock.h"

namespace agenda {

// What the editor takes from its surroundings besides the command line.
struct Environment {
    // RAPPELETTE_HORLOGE (AAAA-MM-JJTHH:MM:SS), by which tests and demonstrations fake the date,
    // as they do for the reminder; empty: the system clock. Read only by the commands that use
    // the clock (du-jour, demo).
    std::string clock;
    // The long-date pattern; empty: the user's regional setting, as the reminder reads it.
    std::string long_date_pattern;
};

struct Context {
    const CommandLine& line;
    std::filesystem::path folder;  // where EPHEMERI and RAPPELS are
    std::ostream& out;             // results (listings, numbers, exports)
    Messages& msg;                 // everything else
    rt::system::LocalTime now;     // the reminder's notion of now (faked for du-jour and demo)
    std::string long_date_pattern;
};

int run_ajouter(Context& c);
int run_lister(Context& c);
int run_modifier(Context& c);
int run_supprimer(Context& c);
int run_annuler(Context& c);
int run_du_jour(Context& c);
int run_prochains(Context& c);
int run_intervalle(Context& c);
int run_rattrapage(Context& c);
int run_importer(Context& c);
int run_exporter(Context& c);
int run_verifier(Context& c);
int run_demo(Context& c);
int run_demarrage(Context& c);
int run_fenetre(Context& c);

// The help texts.
void print_help(std::ostream& out);
void print_command_help(std::ostream& out, const CommandSpec& spec);

// The user's guide as installed beside `program` (the editor's own file): on Windows in its
// folder, elsewhere in ../share/doc/rappelette; empty when it is not there (a build tree).
std::filesystem::path installed_guide(const std::filesystem::path& program);

// The help's paragraph about the guide, naming where it is installed when it is.
std::string guide_text(const std::filesystem::path& program);

// The whole editor.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env);

}  // namespace agenda
