// The platform start-up of the reminder: the agenda's folder found, a cleared program state, the
// user's regional long-date setting, then DEBUT. The process ends with exit code 0, or 1 when no
// screen answered or another copy keeps the folder (nothing was then shown nor marked seen).
//
// The program takes no arguments; a menu entry alone passes --menu, so that a start by hand that
// finds no agenda says so, where a start at login stays quiet.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "calendar/dates.h"
#include "data/dossier_agenda.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/platform_runtime.h"
#include "runtime/runtime.h"
#include "runtime/system/user_log.h"
#include "startup/debut.h"
#include "startup/sans_agenda.h"

namespace {

// A reminder that ends without a word is a day lost: whatever breaks it off says so, at least on
// standard error, before the process ends.
constexpr const char* kArretInattendu = "arrêt inattendu (";
constexpr const char* kNonAnnonces = ") ; les évènements du jour n'ont pas tous été annoncés.";

[[noreturn]] void arret_inattendu() {
    const char* quoi = "raison inconnue";
    try {
        if (auto e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        quoi = e.what();
    } catch (...) {
    }
    // Standard error and the log: without a terminal the log is where it can be read.
    std::fprintf(stderr, "ravelot : %s%s%s\n", kArretInattendu, quoi, kNonAnnonces);
    std::fflush(stderr);
    try {
        rt::system::write_user_log(std::string(kArretInattendu) + quoi + kNonAnnonces);
    } catch (...) {
    }
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rappelette;
    std::set_terminate(arret_inattendu);
    rt::system::note_crashes(
        "arrêt inattendu (une faute du programme) ; les évènements du jour n'ont pas tous été "
        "annoncés.");

    bool depuis_menu = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--menu") == 0) depuis_menu = true;
    }

    std::error_code ec;
    const auto courant = std::filesystem::current_path(ec);
    auto dossier = TROUVER_DOSSIER_AGENDA({}, courant, depuis_menu).dossier;
    // Moved into the agenda's folder, the run is the one it would be if started there (the
    // greeting sound, a relaunch); a folder that cannot be entered leaves the current one.
    if (dossier != courant && !std::filesystem::is_directory(dossier, ec)) dossier = courant;
    if (dossier != courant) {
        std::filesystem::current_path(dossier, ec);
        if (ec) dossier = courant;
    }
    auto runtime = rt::make_platform_runtime(dossier);
    if (!runtime) return 1;
    rt::install(std::move(runtime));

    EFFACER_GLOBALES();
    rt::runtime().long_date_pattern = rt::system::long_date_pattern();
    PREPARER_IMAGE_D18(rt::runtime().long_date_pattern);

    if (depuis_menu && !CONTIENT_UN_AGENDA(dossier)) {
        DIRE_SANS_AGENDA(courant, TROUVER_DOSSIER_AGENDA({}, {}, true).dossier);
        rt::run_deferred_starts();
        return 0;
    }

    INSTALLER_FICHIERS();

    DEBUT();

    // Every file is released before a fresh copy starts, so that it never meets our sharing.
    RETIRER_FICHIERS();
    rt::run_deferred_starts();
    return 0;
}
