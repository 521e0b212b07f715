// fenetre: the agenda window, on the screen the reminder would use (RAPPELETTE_FENETRES, else
// the desktop, then the terminal, then the journal).

#include "calendar/reglages.h"
#include "commands.h"
#include "runtime/platform_runtime.h"
#include "runtime/runtime.h"
#include "support.h"
#include "window/agenda_window.h"

namespace agenda {

int run_fenetre(Context& c) {
    auto before = rt::uninstall();
    rt::install(rt::make_platform_runtime(c.folder));
    rt::runtime().ui->init();
    rappelette::APPLIQUER_REGLAGES();
    window::run_agenda_window(c);
    rt::run_deferred_starts();
    rt::uninstall();
    if (before) rt::install(std::move(before));
    return kSuccess;
}

}  // namespace agenda
