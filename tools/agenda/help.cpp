// --aide: what the editor does, in French.

#include <sstream>

#include "commands/commands.h"
#include "commands/support.h"
#include "text/typography.h"

namespace agenda {

namespace {

// One line per code the reminder announces (reminder_rules.h, kAnnouncedCodes), r! said beside r.
constexpr std::string_view kCodes =
    "Codes de répétition (majuscules ou minuscules, 8 caractères au plus) :\n"
    "  u   une seule fois, le jour de sa date\n"
    "  a   chaque année, au jour et au mois de sa date (l'année ne compte pas)\n"
    "  r   comme a ; mais r! n'existe pas : un évènement de code r! n'est jamais annoncé\n"
    "  h   chaque semaine, le même jour de la semaine que sa date\n"
    "  m   chaque mois, le même jour du mois que sa date\n"
    "  u!, a!, h!, m! : de même, puis la fenêtre rouge « Très important ! Ne pas oublier !!! »\n"
    "  Tout autre code (r!, ou un code précédé d'un blanc) est gardé, mais jamais annoncé.\n"
    "  Un évènement qui se répète est annoncé dès aujourd'hui, même daté plus tard ; un\n"
    "  mensuel du 29 au 31 se tait les mois qui n'ont pas ce jour, un annuel du 29 février\n"
    "  hors des années bissextiles.\n";

constexpr std::string_view kGuide =
    "Le guide de l'utilisateur, guide.md (docs/guide.md dans les sources de Rappelette),\n"
    "explique tout pas à pas : installation, codes, import d'un tableur ou d'un agenda.\n";

constexpr std::string_view kDetails[][2] = {
    {"ajouter",
     "DATE s'écrit JJ/MM/AAAA ou AAAA-MM-JJ ; --serie N la remplace par un numéro de jour brut.\n"
     "TEXTE a 120 caractères au plus ; --couper coupe un texte plus long au lieu de le refuser.\n"
     "Affiche le numéro du nouvel enregistrement.\n"},
    {"lister",
     "Numéro, date, code, répétition en clair et texte de chaque évènement.\n"
     "--texte MOT ne garde que les textes qui contiennent MOT, sans tenir compte des majuscules\n"
     "ni des accents (noel trouve Noël) ; --code C ne garde que le code C (a trouve aussi A).\n"},
    {"modifier", "N est le numéro qu'affiche « lister ». Seuls les champs donnés changent.\n"},
    {"supprimer", "N est le numéro qu'affiche « lister ».\n"},
    {"du-jour", "Calculé par les règles mêmes de Rappelette : même texte « Le ... », même type.\n"},
    {"prochains",
     "N jours à partir d'aujourd'hui (de 1 à 366) ; --depuis D commence un autre jour, par\n"
     "exemple pour voir ce qui a été annoncé pendant une absence. Mêmes textes que du-jour.\n"},
    {"intervalle",
     "Sans argument, affiche l'intervalle. DUREE : 1h30, 45m, 90s, 2h05m10s, 2j, 1,5h, 01:30,\n"
     "ou 0 pour ne pas re-vérifier ; --centiemes N donne la valeur brute en centièmes de "
     "seconde.\n"},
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

}  // namespace

void print_help(std::ostream& out) {
    std::ostringstream text;
    text << "rappelette-agenda : l'éditeur de l'agenda de Rappelette\n\n"
            "Usage : rappelette-agenda [--dossier DOSSIER] COMMANDE ...\n"
            "        rappelette-agenda COMMANDE --aide\n\n"
            "L'agenda (EPHEMERI.rpl) et le réglage (RAPPELS.rpl) sont dans DOSSIER (par défaut le\n"
            "dossier courant) ; une commande qui écrit les crée s'ils manquent, une commande qui "
            "ne\n"
            "fait que lire n'en crée aucun.\n\n"
            "Commandes :\n";
    for (const auto& c : command_specs()) {
        text << "  " << pad(c.name, 11) << c.summary << '\n';
    }
    text << '\n'
         << kCodes
         << "\nCodes de sortie : 0 réussite, 1 opération refusée, 2 ligne de commande "
            "incomprise.\n"
            "Tant que Rappelette annonce les évènements, l'agenda ne peut être que lu : une "
            "écriture\nest alors refusée (réessayez un instant plus tard).\n\n"
         << kGuide;
    out << french_spacing(text.str());
}

void print_command_help(std::ostream& out, const CommandSpec& spec) {
    std::ostringstream text;
    text << "Usage : rappelette-agenda [--dossier DOSSIER] " << spec.synopsis << "\n\n"
         << spec.summary << ".\n";
    for (const auto& d : kDetails) {
        if (d[0] == spec.name) text << d[1];
    }
    if (spec.name == "ajouter" || spec.name == "modifier") text << '\n' << kCodes;
    text << '\n' << kGuide;
    out << french_spacing(text.str());
}

}  // namespace agenda
