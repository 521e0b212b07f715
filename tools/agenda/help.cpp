// --aide: what the editor does, in French.

#include <sstream>
#include <system_error>

#include "commands/commands.h"
#include "commands/support.h"
#include "files/file_io.h"
#include "runtime/system/program_start.h"
#include "text/typography.h"

namespace agenda {

namespace {

// One line per code the reminder announces (reminder_rules.h, kAnnouncedCodes), r! said beside r.
constexpr std::string_view kCodes =
    "Codes de répétition (majuscules ou minuscules, 8 caractères au plus) :\n"
    "  u   une seule fois, le jour de sa date\n"
    "  a   chaque année, au jour et au mois de sa date (l'année ne compte pas)\n"
    "  r   comme a ; r! n'existe pas : un évènement de code r! n'est jamais annoncé\n"
    "  h   chaque semaine, le même jour de la semaine que sa date\n"
    "  m   chaque mois, le même jour du mois que sa date\n"
    "  u!, a!, h!, m! : de même, puis la fenêtre rouge « Très important ! Ne pas oublier !!! »\n"
    "  Un code peut finir par -N, N jours de préavis de 1 à 365 (a-3, u!-1, h-10) : l'évènement\n"
    "  est alors annoncé aussi chacun des N jours d'avant, sous « Dans\u00A03\u00A0jours\u00A0: » "
    "ou\n"
    "  « Demain\u00A0: » (ajouter et modifier le font avec --avant\u00A0N).\n"
    "  Tout autre code (r!, ou un code précédé d'un blanc) est gardé, mais jamais annoncé.\n"
    "  Un évènement qui se répète est annoncé chaque fois que sa règle tombe, même avant sa\n"
    "  date (un annuel daté de l'an prochain l'est dès cette année) ; un mensuel du 29 au 31\n"
    "  se tait les mois qui n'ont pas ce jour, un annuel du 29 février hors des années\n"
    "  bissextiles.\n";

constexpr std::string_view kDetails[][2] = {
    {"ajouter",
     "DATE s'écrit JJ/MM/AAAA ou AAAA-MM-JJ ; --serie N la remplace par un numéro de jour brut.\n"
     "TEXTE a 120 caractères au plus ; --couper coupe un texte plus long au lieu de le refuser.\n"
     "Dit le numéro du nouvel évènement. Un évènement identique (même date, même code, même\n"
     "texte) déjà dans l'agenda n'est pas ajouté une seconde fois, sauf avec --double.\n"
     "--avant J (de 1 à 365) l'annonce aussi les J jours qui précèdent chaque fois qu'il\n"
     "tombe : avec --avant 3, le code a devient a-3.\n"},
    {"lister",
     "Numéro, date, code, répétition en clair et texte de chaque évènement.\n"
     "--texte MOT ne garde que les textes qui contiennent MOT, sans tenir compte des majuscules\n"
     "ni des accents (noel trouve Noël) ; --code C ne garde que le code C (a trouve aussi A,\n"
     "mais ni a!, ni r). Le texte passe à la ligne pour tenir dans 80 colonnes ; --large\n"
     "écrit chaque évènement sur une seule ligne, en toutes lettres.\n"},
    {"modifier",
     "N est le numéro qu'affiche « lister ». Seuls les champs donnés changent.\n"
     "--avant J donne J jours de préavis à l'évènement (à son code, ou à celui de --code) ;\n"
     "--avant 0 le retire.\n"},
    {"supprimer", "N est le numéro qu'affiche « lister ». « annuler » remet l'évènement.\n"},
    {"annuler",
     "Défait, une fois, le dernier « ajouter », « modifier » ou « supprimer » : l'évènement\n"
     "ajouté s'en va, le changé revient tel qu'il était, le supprimé revient (à la fin de\n"
     "l'agenda, sous un nouveau numéro, s'il n'était pas le dernier). Si l'agenda a changé\n"
     "depuis (un import, par exemple), rien n'est annulé.\n"},
    {"du-jour", "Calculé par les règles mêmes de Rappelette : même texte « Le ... », même type.\n"},
    {"prochains",
     "N jours (de 1 à 366), aujourd'hui compris : « prochains 7 » va d'aujourd'hui à dans six\n"
     "jours. --depuis D commence un autre jour, par exemple pour voir ce qui a été annoncé\n"
     "pendant une absence. Mêmes textes que du-jour.\n"},
    {"intervalle",
     "Sans argument, affiche l'intervalle. DUREE : 1h30, 45m, 90s, 2h05m10s, 2j, 1,5h, 01:30,\n"
     "ou 0 pour ne pas re-vérifier ; --centiemes N donne la valeur brute en centièmes de "
     "seconde.\n"},
    {"rattrapage",
     "Sans argument, affiche le réglage. JOURS : de 1 à 365, ou 0 pour ne pas rattraper.\n"
     "Au premier lancement d'un jour, Rappelette annonce d'abord ce qui est tombé les jours où\n"
     "elle n'a pas été lancée (ordinateur éteint), jusqu'à JOURS jours en arrière, chaque\n"
     "évènement une fois, le plus ancien d'abord, sous « Manqué le samedi 19 décembre : ».\n"
     "Le rattrapage commence le jour où il est réglé ; une horloge remise en arrière ne fait\n"
     "jamais annoncer deux fois les mêmes jours.\n"},
    {"importer",
     "CSV : une ligne date;code;texte par évènement (en-tête facultatif), séparée par « ; »,\n"
     "« , » ou une tabulation (reconnu tout seul), en UTF-8, en UTF-16 (« texte Unicode »\n"
     "d'un tableur) ou en Windows-1252 ; une année en deux chiffres : 00 à 69 pour 2000 à 2069,\n"
     "70 à 99 pour 1970 à 1999. iCalendar (.ics) : chaque VEVENT, avec DTSTART et au plus une\n"
     "RRULE FREQ=YEARLY, MONTHLY ou WEEKLY (sans RRULE : une fois ; PRIORITY 1 à 4 : très\n"
     "important) ; une heure se met en tête du texte (« 14 h 30 — kiné »).\n"
     "Une ligne qui ne peut pas s'exprimer est signalée et rien n'est importé ; avec\n"
     "--partiel, le reste est importé. Un évènement déjà présent n'est pas ajouté deux fois.\n"},
    {"exporter",
     "Le format vient de l'extension du FICHIER (.csv ou .ics) ; pour un autre nom, ou sur la\n"
     "sortie standard en iCalendar, donnez --format. Le fichier est remplacé d'un seul coup :\n"
     "jamais à moitié écrit.\n"},
    {"verifier",
     "Contrôle la disposition des deux fichiers et la clé de l'agenda, et signale les\n"
     "évènements que Rappelette n'annoncera jamais. --reparer reconstruit la clé ; d'un\n"
     "fichier coupé ou à l'en-tête abîmé, il reprend chaque enregistrement entier dans un\n"
     "fichier neuf et garde l'original à côté (NOM.rpl.abime).\n"},
    {"demo",
     "Écrit, dans un dossier sans agenda, quelques évènements dont certains dus aujourd'hui,\n"
     "et un réglage sans re-vérification, avec le son ravelot.wav : lancez ensuite ravelot\n"
     "dans ce dossier.\n"},
    {"demarrage",
#ifdef _WIN32
     "activer : un raccourci Rappelette dans le dossier Démarrage de la session (celui que\n"
     "l'installateur propose) lance ravelot à chaque ouverture de session, dans le dossier de\n"
     "l'agenda (--dossier, sinon le dossier courant).\n"
     "desactiver le supprime ; etat (par défaut) dit s'il existe et pour quel dossier.\n"},
#else
     "activer : une entrée de démarrage du bureau (XDG autostart) lance ravelot à chaque\n"
     "ouverture de session, dans le dossier de l'agenda (--dossier, sinon le dossier courant).\n"
     "desactiver la supprime ; etat (par défaut) dit si elle existe et pour quel dossier.\n"},
#endif
};

// "Ajoute ...", "Écrit ...": a summary as the start of a sentence.
std::string sentence_start(std::string_view summary) {
    std::string s(summary);
    if (s.starts_with("\xC3\xA9")) return "\xC3\x89" + s.substr(2);  // é → É
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Lines of at most this many characters: a terminal's width, the Windows console's too.
constexpr std::size_t kWidth = 80;

// Where the text of an item ("  ajouter    ajoute ...", "  u   une seule fois") begins: after
// its name and the blanks that align it; 0 for a line that is no item.
std::size_t item_indent(std::string_view line) {
    if (!line.starts_with("  ") || line.starts_with("    ")) return 0;
    std::size_t name_end = line.find(' ', 2);
    if (name_end == std::string_view::npos || name_end + 1 >= line.size() ||
        line[name_end + 1] != ' ') {
        return 0;
    }
    return line.find_first_not_of(' ', name_end);
}

// The help's text made to fit kWidth columns: the lines of a paragraph joined and broken again
// at blanks (a no-break space never breaks), an item's further lines under its text, a usage
// line's under its command; lines indented by four or more are kept as they are.
std::string fit_columns(std::string text) {
    // The reminder's window text is quoted whole, on one line, as the window shows it.
    constexpr std::string_view kWindowText = "Très important ! Ne pas oublier !!!";
    for (std::size_t at = text.find(kWindowText); at != std::string::npos;
         at = text.find(kWindowText, at + 1)) {
        for (std::size_t i = at; i < at + kWindowText.size(); ++i) {
            if (text[i] == ' ') text[i] = '\x01';
        }
    }
    std::string out;
    std::string paragraph, indent;
    auto flush = [&] {
        if (paragraph.empty()) return;
        for (const std::string& l : wrap_words(paragraph, kWidth - indent.size())) {
            out += indent + l + '\n';
        }
        paragraph.clear();
    };
    // `at` in bytes; the further lines start under it, in columns.
    auto hanging = [&](const std::string& line, std::size_t at) {
        std::size_t column = 0;
        for (std::size_t i = 0; i < at; ++i) {
            column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        }
        bool first = true;
        for (const std::string& l : wrap_words(line.substr(at), kWidth - column)) {
            out += (first ? line.substr(0, at) : std::string(column, ' ')) + l + '\n';
            first = false;
        }
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t item = item_indent(line);
        if (line.empty() || line.starts_with("    ") || item != 0 ||
            line.starts_with("Utilisation")) {
            flush();
            if (item != 0) {
                hanging(line, item);
            } else if (line.starts_with("Utilisation")) {
                hanging(line, line.find(':') + 2);
            } else {
                out += line + '\n';
            }
            continue;
        }
        const std::string this_indent = line.starts_with("  ") ? "  " : "";
        if (this_indent != indent) flush();
        indent = this_indent;
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += line.substr(indent.size());
        // A line that ends a sentence or a quotation ends its paragraph, as written.
        if (line.ends_with('.') || line.ends_with(":") || line.ends_with("\xC2\xBB")) flush();
    }
    flush();
    for (char& ch : out) {
        if (ch == '\x01') ch = ' ';
    }
    return out;
}

}  // namespace

std::filesystem::path installed_guide(const std::filesystem::path& program) {
    if (program.empty()) return {};
    const std::filesystem::path folder = program.parent_path();
#ifdef _WIN32
    const std::filesystem::path candidates[] = {folder / L"Guide de Rappelette.txt"};
#else
    const std::filesystem::path doc = folder.parent_path() / "share" / "doc" / "rappelette";
    const std::filesystem::path candidates[] = {doc / "guide.md.gz", doc / "guide.md",
                                                doc / "guide.txt"};
#endif
    for (const auto& p : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

// The Start-menu shortcut's name, kept on one line.
constexpr std::string_view kShortcut = "Guide\u00A0de\u00A0Rappelette";

std::string guide_text(const std::filesystem::path& program) {
    const std::filesystem::path guide = installed_guide(program);
    const std::string what =
        "Le guide de l'utilisateur explique tout pas à pas : installation, codes, import d'un\n"
        "tableur ou d'un agenda.";
    if (guide.empty()) {
        return what +
               " Il est dans les sources de Rappelette (docs/guide.md) ; une fois\n"
               "Rappelette installé, dans share/doc/rappelette sous Linux, et sous Windows dans "
               "le\ndossier de Rappelette et le menu Démarrer (« " +
               std::string(kShortcut) + " »).\n";
    }
#ifdef _WIN32
    return what + " Il est dans le menu Démarrer (« " + std::string(kShortcut) +
           " ») et ici :\n  " + path_text(guide) + "\n";
#else
    const bool packed = guide.extension() == ".gz";
    return what + " Il est installé ici" + (packed ? " (zless le lit)" : "") + " :\n  " +
           path_text(guide) + "\n";
#endif
}

void print_help(std::ostream& out) {
    std::ostringstream text;
    text << "rappelette-agenda : l'éditeur de l'agenda de Rappelette\n\n"
            "Utilisation : rappelette-agenda [--dossier DOSSIER] COMMANDE ...\n"
            "              rappelette-agenda COMMANDE --aide\n\n"
            "L'agenda (EPHEMERI.rpl) et les réglages (RAPPELS.rpl) sont dans DOSSIER (par défaut "
            "le\n"
            "dossier courant) ; une commande qui écrit les crée s'ils manquent, une commande qui "
            "ne\n"
            "fait que lire n'en crée aucun.\n\n"
            "Commandes :\n";
    for (const auto& c : command_specs()) {
        text << "  " << pad(c.name, 12) << c.summary << '\n';
    }
    text
        << '\n'
        << kCodes
        << "\nCodes de sortie : 0 réussite ; 1 refusé par ce que contiennent les fichiers (agenda\n"
           "occupé, évènement absent, fichier abîmé, fichier à importer à corriger) ; 2 ligne de\n"
           "commande à corriger (commande, option, date, code, texte ou durée qui ne convient "
           "pas).\n"
           "Tant que Rappelette annonce les évènements, l'agenda ne peut être que lu : une "
           "écriture\nest alors refusée (réessayez un instant plus tard).\n\n"
        << guide_text(rt::system::own_executable());
    out << fit_columns(french_spacing(text.str()));
}

void print_command_help(std::ostream& out, const CommandSpec& spec) {
    std::ostringstream text;
    text << "Utilisation : rappelette-agenda [--dossier DOSSIER] " << spec.synopsis << "\n\n"
         << sentence_start(spec.summary) << ".\n";
    for (const auto& d : kDetails) {
        if (d[0] == spec.name) text << d[1];
    }
    if (spec.name == "ajouter" || spec.name == "modifier") text << '\n' << kCodes;
    text << '\n' << guide_text(rt::system::own_executable());
    out << fit_columns(french_spacing(text.str()));
}

}  // namespace agenda
