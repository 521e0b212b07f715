// The platform start-up of the reminder: a cleared program state, the user's regional long-date
// setting, then DEBUT. The process always ends with exit code 0.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/platform_runtime.h"
#include "runtime/runtime.h"
#include "startup/debut.h"

namespace {

// A reminder that ends without a word is a day lost: whatever breaks it off says so, at least on
// standard error, before the process ends.
[[noreturn]] void arret_inattendu() {
    const char* quoi = "raison inconnue";
    try {
        if (auto e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        quoi = e.what();
    } catch (...) {
    }
    std::fprintf(stderr,
                 "ravelot : arrêt inattendu (%s) ; les évènements du jour n'ont pas "
                 "tous été annoncés.\n",
                 quoi);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

int main() {
    using namespace rappelette;
    std::set_terminate(arret_inattendu);

    std::error_code ec;
    auto dossier = std::filesystem::current_path(ec);
    rt::install(rt::make_platform_runtime(dossier));

    EFFACER_GLOBALES();
    rt::runtime().long_date_pattern = rt::system::long_date_pattern();
    PREPARER_IMAGE_D18(rt::runtime().long_date_pattern);
    INSTALLER_FICHIERS();

    DEBUT();

    // Every file is released before a fresh copy starts, so that it never meets our sharing.
    RETIRER_FICHIERS();
    rt::run_deferred_starts();
    return 0;
}
