#pragma once
// Where the agenda is, for every way of starting either program: the one rule that the reminder,
// the editor (command line and window) and every menu, Start-menu, Startup and autostart entry
// follow (docs/guide.md, « Où est l'agenda »).
//
//   1. the folder given (the editor's --dossier);
//   2. the current folder, when it holds an agenda (EPHEMERI): the defined behaviour, first;
//   3. the folder the user chose (remembered in the setting file `dossier-agenda` of the
//      configuration folder), when it exists;
//   4. the per-user data folder, when it exists;
//   5. for a start from a menu, the data folder even before it exists (the editor makes it on
//      its first write); otherwise the current folder, as ever.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rappelette {

// The setting file, in rt::system::user_config_folder(): one line, an absolute UTF-8 path.
inline constexpr std::string_view kFichierDossierChoisi = "dossier-agenda";

enum class SourceDossier { Donne, Courant, Choisi, Donnees, DonneesACreer, CourantParDefaut };

struct DossierAgenda {
    std::filesystem::path dossier;
    SourceDossier source = SourceDossier::CourantParDefaut;
};

// What the rule looks at; empty paths are sources that are absent.
struct SourcesDossier {
    std::filesystem::path donne;    // --dossier
    std::filesystem::path courant;  // the current folder
    std::filesystem::path choisi;   // the folder remembered
    std::filesystem::path donnees;  // the per-user data folder
    bool depuis_menu = false;       // started from a menu entry (or the editor's window)
};

// Whether `dossier` holds an agenda: its EPHEMERI file is there.
bool CONTIENT_UN_AGENDA(const std::filesystem::path& dossier);

// The rule itself, over the sources given.
DossierAgenda CHOISIR_DOSSIER_AGENDA(const SourcesDossier& sources);

// The folder remembered in the setting file; empty when there is none, or it is unreadable,
// relative or holds a control character.
std::filesystem::path DOSSIER_CHOISI();

// The rule over this process's surroundings: the setting file, the data folder of the platform.
DossierAgenda TROUVER_DOSSIER_AGENDA(const std::filesystem::path& donne,
                                     const std::filesystem::path& courant, bool depuis_menu);

}  // namespace rappelette
