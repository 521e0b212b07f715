/*
 * Turns the program's arguments into a `CommandLine` or a French sentence saying why they cannot
 * be used. One table describes each command: its options, its number of arguments and its usage
 * text. The parser walks the arguments once, finds the command, and looks options up among the
 * global ones and then that command's own. It checks shape and count, while the meaning of dates,
 * codes and numbers is left to the commands. Names typed with accents are accepted, and near
 * misses produce a suggestion.
 */
#include "command_line.h"

#include "text/input.h"
#include "text/text_search.h"

namespace agenda {

namespace {

// These are looked up first and are accepted before or after the command. The flag says whether
// the option takes a value: --dossier does, the other two do not.
const std::vector<OptionSpec> kGlobalOptions{
    {"dossier", true}, {"aide", false}, {"version", false}};

// The pointer refers into `list`, so it is valid as long as the list is; the lists used here last
// as long as the program. Null means that the name is not there.
const OptionSpec* find_option(const std::vector<OptionSpec>& list, std::string_view name) {
    for (const auto& o : list) {
        if (o.name == name) return &o;
    }
    return nullptr;
}

// " ; vouliez-vous dire « lister » ?" when `typed` looks like a slip for one of `names`.
std::string did_you_mean(std::string_view typed, const std::vector<std::string_view>& names,
                         std::string_view prefix = "") {
    // nearest() gives an empty string when nothing is close enough, and the message then ends
    // without a suggestion. `prefix` puts the dashes back for options, whose names are kept
    // without them.
    std::string n = nearest(typed, names);
    if (n.empty()) return {};
    return " ; vouliez-vous dire « " + std::string(prefix) + n + " » ?";
}

// The views point into the static command table, so they remain usable after this function
// returns.
std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& c : command_specs()) names.push_back(c.name);
    return names;
}

// With no command yet, only the global options can be suggested, as only those would be accepted
// at that place.
std::vector<std::string_view> option_names(const CommandSpec* command) {
    std::vector<std::string_view> names;
    for (const auto& o : kGlobalOptions) names.push_back(o.name);
    if (command) {
        for (const auto& o : command->options) names.push_back(o.name);
    }
    return names;
}

// A name typed with its French accents ("vérifier", "--clé") is the name the editor spells
// without them; a plain slip is left to the suggestion.
const CommandSpec* find_command_as_typed(std::string_view typed) {
    // The exact spelling is tried first. Folding is kept for words with accents: "vérifier"
    // becomes "verifier" and is found, while "verifer" gives null and goes to the suggestion.
    if (const CommandSpec* c = find_command(typed)) return c;
    return has_accents(typed) ? find_command(fold_utf8(typed)) : nullptr;
}

const OptionSpec* find_option_as_typed(const std::vector<OptionSpec>& list,
                                       std::string_view typed) {
    if (const OptionSpec* o = find_option(list, typed)) return o;
    return has_accents(typed) ? find_option(list, fold_utf8(typed)) : nullptr;
}

// "-5" is therefore an argument and "-x" an option. Text that starts with a dash and a digit also
// passes as an argument, with no need for "--" in front.
bool is_option(std::string_view arg) {
    // A lone "-" and negative numbers are arguments, not options.
    return arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace

// A date where the command takes its day from an option (du-jour --date, prochains --depuis):
// the user meant that option, not a text to quote.
std::string day_option_hint(const CommandSpec& c, std::string_view extra) {
    // An empty result means that there is no special advice, and the caller falls back on its
    // general message. For a date after `du-jour`, which takes no arguments, the hint spells out
    // the command with --date; `lister` has neither option and gets no hint.
    if (!parse_date(extra)) return {};
    for (std::string_view option : {"date", "depuis"}) {
        if (find_option(c.options, option)) {
            return "« " + printable(extra) + " » : le jour se donne avec --" + std::string(option) +
                   " ; écrivez « rappelette-agenda " + std::string(c.name) + " --" +
                   std::string(option) + " " + printable(extra) + " »";
        }
    }
    return {};
}

// Each entry holds the name, the options, the least and greatest number of arguments, the usage
// line and a short description. The table is built on the first call and stays in place, so
// pointers to its entries can be kept. A new option must be listed here or the parser refuses it.
const std::vector<CommandSpec>& command_specs() {
    static const std::vector<CommandSpec> specs{
        {"ajouter",
         {{"serie", true}, {"avant", true}, {"couper", false}, {"double", false}},
         2,
         3,
         "ajouter DATE CODE TEXTE [--avant J] [--couper] [--double]  (ou  ajouter --serie N "
         "CODE TEXTE)",
         "ajoute un évènement à la fin de l'agenda et dit son numéro"},
        {"lister",
         {{"cle", false}, {"texte", true}, {"code", true}, {"large", false}},
         0,
         0,
         "lister [--cle] [--texte MOT] [--code C] [--large]",
         "affiche les évènements dans l'ordre du fichier (--cle : par date)"},
        {"modifier",
         {{"date", true},
          {"serie", true},
          {"code", true},
          {"texte", true},
          {"avant", true},
          {"couper", false}},
         1,
         1,
         "modifier N [--date D | --serie S] [--code C] [--texte T] [--avant J] [--couper]",
         "change la date, le code ou le texte de l'évènement numéro N"},
        {"supprimer", {}, 1, 1, "supprimer N", "supprime l'évènement numéro N"},
        {"annuler",
         {},
         0,
         0,
         "annuler",
         "défait le dernier ajout, changement ou suppression d'un évènement"},
        {"du-jour",
         {{"date", true}},
         0,
         0,
         "du-jour [--date D]",
         "ce que Rappelette annonce ce jour-là (aujourd'hui par défaut)"},
        {"prochains",
         {{"depuis", true}},
         0,
         1,
         "prochains [N] [--depuis D]",
         "ce qu'elle annonce les N jours à venir, aujourd'hui compris (7)"},
        {"intervalle",
         {{"centiemes", true}},
         0,
         1,
         "intervalle [DUREE | --centiemes N]",
         "affiche ou règle la re-vérification (1h30, 45m, 90s, 0)"},
        {"rattrapage",
         {},
         0,
         1,
         "rattrapage [JOURS]",
         "annonce aussi ce qui est tombé les jours sans lancement (0 : non)"},
        {"importer",
         {{"format", true}, {"couper", false}, {"partiel", false}},
         1,
         1,
         "importer FICHIER [--format csv|ics] [--couper] [--partiel]",
         "ajoute les évènements d'un fichier CSV ou iCalendar"},
        {"exporter",
         {{"format", true}},
         0,
         1,
         "exporter [--format csv|ics] [FICHIER]",
         "écrit l'agenda en CSV ou en iCalendar (sans FICHIER : à l'écran)"},
        {"verifier",
         {{"reparer", false}},
         0,
         0,
         "verifier [--reparer]",
         "vérifie les fichiers ; --reparer répare ce qui peut l'être"},
        {"demo",
         {},
         0,
         0,
         "demo",
         "écrit un agenda d'exemple, avec des évènements dus aujourd'hui"},
        {"demarrage",
         {},
         0,
         1,
         "demarrage [activer|desactiver|etat]",
         "lance Rappelette à l'ouverture de session, dans ce dossier"},
        {"fenetre",
         {},
         0,
         0,
         "fenetre",
         "ouvre la fenêtre « Agenda de Rappelette », qui fait tout cela à la souris"},
    };
    return specs;
}

// In UTF-8, each byte of a character outside ASCII is 0x80 or more. The cast matters: where char
// is signed such bytes are negative and the comparison would fail. Any non-ASCII character counts,
// not just accented letters.
bool has_accents(std::string_view word) {
    for (char ch : word) {
        if (static_cast<unsigned char>(ch) >= 0x80) return true;
    }
    return false;
}

// Same rule as for commands, for a list of plain words: exact match, then match without accents,
// else the word as typed for the caller to judge. The result is a view into `names` or of `typed`;
// returning `plain` would leave it pointing at a destroyed string.
std::string_view word_as_meant(std::string_view typed, const std::vector<std::string_view>& names) {
    for (std::string_view n : names) {
        if (n == typed) return n;
    }
    if (!has_accents(typed)) return typed;
    const std::string plain = fold_utf8(typed);
    for (std::string_view n : names) {
        if (n == plain) return n;
    }
    return typed;
}

// Exact comparison only; find_command_as_typed() adds the tolerance for accents. Null means an
// unknown command.
const CommandSpec* find_command(std::string_view name) {
    for (const auto& c : command_specs()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// One pass sorts the arguments into command, options and positional texts; the counts are checked
// after it, when the command and a request for help are both known. The result holds either a line
// or a reason, and the first error ends the parsing.
CommandLineResult parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    auto fail = [](std::string why) { return CommandLineResult{std::nullopt, std::move(why)}; };
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is a marker. What follows is taken as text even with a dash in
        // front, and a second "--" is an ordinary argument.
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || !is_option(arg)) {
            // The word asks for help only before a command has been found: in `ajouter DATE CODE
            // aide` it is the text of the event.
            if (!line.command && !line.help && arg == "aide") {
                // "aide" or "aide lister", as a French user may well write it.
                line.help = true;
            } else if (!line.command) {
                line.command = find_command_as_typed(arg);
                if (!line.command) {
                    std::string hint = did_you_mean(arg, command_names());
                    return fail(
                        "commande inconnue « " + printable(arg) + " »" +
                        (hint.empty() ? " ; « rappelette-agenda --aide » les énumère" : hint));
                }
            } else {
                line.positional.push_back(arg);
            }
            continue;
        }
        if (arg == "-h") {
            line.help = true;
            continue;
        }
        // arg[1] can be read because is_option() asks for two characters. -h was handled above, so
        // any other single-dash form is refused here.
        if (arg[1] != '-') {
            return fail("option inconnue « " + printable(arg) +
                        " » (les options s'écrivent --nom ; mettez « -- » devant un texte qui "
                        "commence par un tiret)");
        }
        std::string_view body = std::string_view(arg).substr(2);
        std::optional<std::string> inline_value;
        // The split is at the first "=", so --texte=a=b gives the name "texte" and the value
        // "a=b". With --texte= the value is present but empty, which is not the same as missing.
        if (auto eq = body.find('='); eq != std::string_view::npos) {
            inline_value = std::string(body.substr(eq + 1));
            body = body.substr(0, eq);
        }
        if (body == "help") body = "aide";
        // A command's own options are known only once it has been read: `lister --cle` works,
        // while `--cle lister` is refused with « avant la commande ».
        const OptionSpec* spec = find_option_as_typed(kGlobalOptions, body);
        if (!spec && line.command) spec = find_option_as_typed(line.command->options, body);
        if (!spec) {
            std::string where = line.command ? " pour « " + std::string(line.command->name) + " »"
                                             : std::string(" avant la commande");
            return fail("option inconnue « --" + printable(body) + " »" + where +
                        did_you_mean(body, option_names(line.command), "--"));
        }
        // The key is the table's spelling, not the typed one, so --clé and --cle count as the same
        // option given twice. --dossier needs its own test because its value is kept in `folder`
        // and not in `options`.
        std::string key(spec->name);
        if (line.options.count(key) || (key == "dossier" && !line.folder.empty())) {
            return fail("l'option --" + key + " est donnée deux fois");
        }
        std::string value;
        if (spec->takes_value) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value whatever it looks like, so `--texte -x`
                // searches for "-x". Advancing `i` keeps it from being parsed a second time.
                value = args[++i];
            } else {
                return fail("l'option --" + key + " attend une valeur");
            }
        } else if (inline_value) {
            return fail("l'option --" + key + " ne prend pas de valeur");
        }
        if (key == "dossier") {
            // An empty folder would look the same as no folder given, both to the test for repeats
            // above and to later users of the field.
            if (value.empty()) return fail("l'option --dossier attend un nom de dossier");
            line.folder = value;
        } else if (key == "aide") {
            line.help = true;
        } else if (key == "version") {
            line.version = true;
        } else {
            // An option without a value is stored with an empty one; its presence in the map is
            // what counts.
            line.options.emplace(key, value);
        }
    }
    // This comes before the checks on command and arguments, so `ajouter --aide` gives help
    // instead of complaining that the date is missing.
    if (line.help || line.version) return {std::move(line), {}};
    if (!line.command) {
        return fail("aucune commande ; « rappelette-agenda --aide » les énumère");
    }
    // The reference is into the static table, not into `line`, and so is unaffected when `line` is
    // moved out below.
    const CommandSpec& c = *line.command;
    if (line.positional.size() < c.min_positional) {
        return fail("il manque des arguments ; utilisation : rappelette-agenda " +
                    std::string(c.synopsis));
    }
    // Usually a text typed without quotes: `ajouter DATE CODE Dentiste à 10h` has 5 arguments
    // where 3 are allowed, and the message quotes the first one too many, "à". A date in that
    // place gets the more precise hint first.
    if (line.positional.size() > c.max_positional) {
        const std::string& extra = line.positional[c.max_positional];
        if (auto hint = day_option_hint(c, extra); !hint.empty()) return fail(hint);
        return fail("trop d'arguments (« " + printable(line.positional[c.max_positional]) +
                    " ») ; utilisation : rappelette-agenda " + std::string(c.synopsis) +
                    " ; mettez un texte qui contient des espaces entre guillemets");
    }
    return {std::move(line), {}};
}

}  // namespace agenda
