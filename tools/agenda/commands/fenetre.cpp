// fenetre: the agenda window, on the screen the reminder would use (RAPPELETTE_FENETRES, else
// the desktop, then the terminal, then the journal).

#include "calendar/reglages.h"
#include "commands.h"
#include "files/chosen_folder.h"
#include "runtime/platform_runtime.h"
#include "runtime/runtime.h"
#include "support.h"
#include "window/agenda_window.h"

namespace agenda {

int run_fenetre(Context& c) {
    // The data folder, when the rule ends there before anything made it, is made now: the
    // window's first change writes the agenda into it.
    if (!make_folder(c.folder, c.msg)) return kRefused;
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
