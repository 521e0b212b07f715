// --aide: what the editor does, in French.

#include "command_support.h"
#include "commands.h"

namespace agenda {

namespace {

constexpr std::string_view kCodes =
    "Codes de répétition (8 caractères au plus, majuscules ou minuscules) :\n"
    "  u  une fois, à sa date          a ou r  chaque année, au jour et au mois de sa date\n"
    "  h  chaque semaine, au même jour  m       chaque mois, au même quantième\n"
    "  u!, a!, h!, m! : de même, suivi de la fenêtre « Très important ! »\n"
    "  Tout autre code est gardé, mais Rappelette ne l'annonce jamais.\n";

constexpr std::string_view kDetails[][2] = {
    {"ajouter",
     "DATE s'écrit JJ/MM/AAAA ou AAAA-MM-JJ ; --serie N la remplace par un numéro de jour brut.\n"
     "TEXTE a 120 caractères au plus ; --couper coupe un texte plus long au lieu de le refuser.\n"
     "Affiche le numéro du nouvel enregistrement.\n"},
    {"lister", "Numéro, date, code, répétition en clair et texte de chaque évènement.\n"},
    {"modifier", "N est le numéro qu'affiche « lister ». Seuls les champs donnés changent.\n"},
    {"supprimer", "N est le numéro qu'affiche « lister ».\n"},
    {"du-jour", "Calculé par les règles mêmes de Rappelette : même texte « Le ... », même type.\n"},
    {"prochains",
     "N jours à partir d'aujourd'hui (de 1 à 366) ; --depuis D commence un autre jour, par\n"
     "exemple pour voir ce qui a été annoncé pendant une absence. Mêmes textes que du-jour.\n"},
    {"intervalle",
     "Sans argument, affiche l'intervalle. DUREE : 1h30, 45m, 90s, 2h05m10s, ou 0 pour ne pas\n"
     "re-vérifier ; --centiemes N donne la valeur brute en centièmes de seconde.\n"},
    {"importer",
     "CSV : une ligne date;code;texte par évènement (en-tête facultatif), en UTF-8 ;\n"
     "iCalendar : chaque VEVENT, avec DTSTART et au plus une RRULE FREQ=YEARLY, MONTHLY ou\n"
     "WEEKLY (sans RRULE : une fois ; PRIORITY 1 à 4 : très important).\n"
     "Une ligne qui ne peut pas s'exprimer est signalée et rien n'est importé ; avec\n"
     "--partiel, le reste est importé. Un évènement déjà présent n'est pas ajouté deux fois.\n"},
    {"exporter",
     "Le format vient de --format, sinon de l'extension du FICHIER (.ics), sinon CSV.\n"
     "Le fichier est remplacé d'un seul coup : jamais à moitié écrit.\n"},
    {"verifier",
     "Contrôle la disposition des deux fichiers et la clé de l'agenda, et signale les\n"
     "évènements que Rappelette n'annoncera jamais. --reparer reconstruit la clé.\n"},
    {"demo",
     "Écrit, dans un dossier sans agenda, quelques évènements dont certains dus aujourd'hui,\n"
     "et un réglage sans re-vérification, avec le son ravelot.wav : lancez ensuite ravelot\n"
     "dans ce dossier.\n"},
    {"demarrage",
     "activer : une entrée de démarrage du bureau (XDG autostart) lance ravelot à chaque\n"
     "ouverture de session, dans le dossier de l'agenda (--dossier, sinon le dossier courant).\n"
     "desactiver la supprime ; etat (par défaut) dit si elle existe et pour quel dossier.\n"},
};

}  // namespace

void print_help(std::ostream& out) {
    out << "rappelette-agenda : l'éditeur de l'agenda de Rappelette\n\n"
           "Usage : rappelette-agenda [--dossier DOSSIER] COMMANDE ...\n"
           "        rappelette-agenda COMMANDE --aide\n\n"
           "Les fichiers EPHEMERI et RAPPELS sont dans DOSSIER (par défaut le dossier courant),\n"
           "créés s'ils manquent.\n\nCommandes :\n";
    for (const auto& c : command_specs()) {
        out << "  " << pad(c.name, 11) << c.summary << '\n';
    }
    out << '\n'
        << kCodes
        << "\nCodes de sortie : 0 réussite, 1 opération refusée, 2 ligne de commande "
           "incomprise.\n"
           "Tant que Rappelette annonce les évènements, l'agenda ne peut être que lu : une "
           "écriture\nest alors refusée (réessayez un instant plus tard).\n";
}

void print_command_help(std::ostream& out, const CommandSpec& spec) {
    out << "Usage : rappelette-agenda [--dossier DOSSIER] " << spec.synopsis << "\n\n"
        << spec.summary << ".\n";
    for (const auto& d : kDetails) {
        if (d[0] == spec.name) out << d[1];
    }
    if (spec.name == "ajouter" || spec.name == "modifier") out << '\n' << kCodes;
}

}  // namespace agenda
