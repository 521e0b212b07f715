/*
 * Settles which folder holds the agenda. TROUVER_DOSSIER_AGENDA gathers the candidates and
 * CHOISIR_DOSSIER_AGENDA returns the first that passes its test, together with the source it came
 * from. A missing or unusable setting becomes an empty path, which the folder tests reject, so the
 * choice simply moves on to the next source.
 */
#include "data/dossier_agenda.h"

#include <system_error>

#include "runtime/system/user_folders.h"
#include "runtime/text/utf8.h"

namespace rappelette {

namespace {

// A path fills a line of a few kilobytes at most; anything larger is not ours.
constexpr std::size_t kTailleMaxReglage = 8 * 1024;

// The error_code overload reports a failed lookup as false instead of throwing, so an unreachable
// folder counts as absent.
bool est_un_dossier(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

}  // namespace

bool CONTIENT_UN_AGENDA(const std::filesystem::path& dossier) {
    std::error_code ec;
    return !dossier.empty() && std::filesystem::exists(dossier / "EPHEMERI.rpl", ec);
}

DossierAgenda CHOISIR_DOSSIER_AGENDA(const SourcesDossier& s) {
    // A given folder wins without any check that it exists or holds an agenda.
    if (!s.donne.empty()) return {s.donne, SourceDossier::Donne};
    if (CONTIENT_UN_AGENDA(s.courant)) return {s.courant, SourceDossier::Courant};
    if (est_un_dossier(s.choisi)) return {s.choisi, SourceDossier::Choisi};
    if (est_un_dossier(s.donnees)) return {s.donnees, SourceDossier::Donnees};
    if (s.depuis_menu && !s.donnees.empty()) return {s.donnees, SourceDossier::DonneesACreer};
    return {s.courant, SourceDossier::CourantParDefaut};
}

std::filesystem::path DOSSIER_CHOISI() {
    auto config = rt::system::user_config_folder();
    if (!config) return {};
    auto bytes = rt::system::read_small_file(*config / kFichierDossierChoisi, kTailleMaxReglage);
    if (!bytes) return {};
    std::string line = std::move(*bytes);
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Trailing line ends are already gone, so one still found here means a second line, and the
    // whole setting is rejected.
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return {};
    }
    if (!rt::text::utf8::valid(line)) return {};
    // The u8string constructor makes the path read these bytes as UTF-8, whatever the platform's
    // narrow encoding.
    std::filesystem::path p(std::u8string(line.begin(), line.end()));
    // A relative path would point elsewhere with each current folder.
    if (!p.is_absolute()) return {};
    return p;
}

DossierAgenda TROUVER_DOSSIER_AGENDA(const std::filesystem::path& donne,
                                     const std::filesystem::path& courant, bool depuis_menu) {
    SourcesDossier s;
    s.donne = donne;
    s.courant = courant;
    s.depuis_menu = depuis_menu;
    // The setting and the data folder matter only once the first two have not decided.
    if (donne.empty() && !CONTIENT_UN_AGENDA(courant)) {
        s.choisi = DOSSIER_CHOISI();
        if (auto d = rt::system::user_data_folder()) s.donnees = *d;
    }
    return CHOISIR_DOSSIER_AGENDA(s);
}

}  // namespace rappelette
