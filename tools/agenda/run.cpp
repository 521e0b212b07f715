#include <system_error>

#include "commands/commands.h"
#include "data/dossier_agenda.h"
#include "files/file_io.h"
#include "runtime/system/clock.h"
#include "text/input.h"

#ifndef RAPPELETTE_VERSION
#define RAPPELETTE_VERSION "0"
#endif

namespace agenda {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env) {
    Messages msg(err);
    auto parsed = parse_command_line(args);
    if (!parsed.line) {
        msg.error(parsed.error);
        return kUsage;
    }
    const CommandLine& line = *parsed.line;
    if (line.version) {
        out << "rappelette-agenda " << RAPPELETTE_VERSION << '\n';
        return kSuccess;
    }
    if (line.help) {
        if (line.command) {
            print_command_help(out, *line.command);
        } else {
            print_help(out);
        }
        return kSuccess;
    }

    const std::string_view name = line.command->name;
    // Only the commands that answer by the clock read it: a faked clock that cannot be read is
    // no reason for `lister` to fail. ajouter and modifier ask it only whether a date lies ahead,
    // for a warning, and rattrapage for the day it starts looking back from: for them an
    // unreadable one is the system's.
    const bool uses_clock = name == "du-jour" || name == "prochains" || name == "demo";
    const bool asks_clock =
        name == "ajouter" || name == "modifier" || name == "fenetre" || name == "rattrapage";
    rt::system::LocalTime now = rt::system::make_system_clock()->now();
    if ((uses_clock || asks_clock) && !env.clock.empty()) {
        auto t = parse_clock(env.clock);
        if (t) {
            now = *t;
        } else if (uses_clock) {
            msg.error(t.error);
            return kUsage;
        }
    }

    std::error_code ec;
    std::filesystem::path folder =
        rappelette::TROUVER_DOSSIER_AGENDA(
            line.folder.empty() ? std::filesystem::path() : path_from_utf8(line.folder),
            std::filesystem::current_path(ec), name == "fenetre")
            .dossier;
    // demarrage activer makes the folder it is given when it is missing, as a first agenda needs.
    // So does the window, whose first change makes the agenda there.
    const bool makes_folder =
        (name == "demarrage" && !line.positional.empty() && line.positional[0] == "activer") ||
        name == "fenetre";
    if (auto st = std::filesystem::status(folder, ec);
        !std::filesystem::is_directory(st) && !(makes_folder && !std::filesystem::exists(st))) {
        msg.error(std::filesystem::exists(st)
                      ? "« " + path_text(folder) +
                            " » n'est pas un dossier ; --dossier attend le dossier où sont "
                            "EPHEMERI et RAPPELS"
                      : "le dossier « " + path_text(folder) + " » n'existe pas");
        return kRefused;
    }
    folder = std::filesystem::absolute(folder, ec);

    Context c{
        line,
        folder,
        out,
        msg,
        now,
        env.long_date_pattern.empty() ? rt::system::long_date_pattern() : env.long_date_pattern};
    if (name == "ajouter") return run_ajouter(c);
    if (name == "lister") return run_lister(c);
    if (name == "modifier") return run_modifier(c);
    if (name == "supprimer") return run_supprimer(c);
    if (name == "annuler") return run_annuler(c);
    if (name == "du-jour") return run_du_jour(c);
    if (name == "prochains") return run_prochains(c);
    if (name == "intervalle") return run_intervalle(c);
    if (name == "rattrapage") return run_rattrapage(c);
    if (name == "importer") return run_importer(c);
    if (name == "exporter") return run_exporter(c);
    if (name == "verifier") return run_verifier(c);
    if (name == "demo") return run_demo(c);
    if (name == "demarrage") return run_demarrage(c);
    if (name == "fenetre") return run_fenetre(c);
    msg.error("commande inconnue");
    return kUsage;
}

}  // namespace agenda
