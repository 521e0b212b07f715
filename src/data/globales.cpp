/*
 * Holds the one G; clearing assigns in place, so bound buffers keep their addresses.
 */
#include "data/globales.h"

namespace rappelette {

Globales G;

void EFFACER_GLOBALES() { G = Globales{}; }

}  // namespace rappelette
