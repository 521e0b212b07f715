/*
 * Brings the interface up first, since the daily scan may open windows.
 */
#include "startup/debut.h"

#include "calendar/reglages.h"
#include "runtime/runtime.h"

namespace rappelette {

void DEBUT() {
    rt::runtime().ui->init();
    APPLIQUER_REGLAGES();
    CONTROLE_DU_JOUR();
}

}  // namespace rappelette
