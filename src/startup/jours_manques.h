#pragma once
// The days the computer stayed off: the first run of a day, when the settings ask for it,
// announces what fell due on the days since the last run when no run happened, before today's.

#include "calendar/rattrapage.h"
#include "data/ouvre_agenda.h"

namespace rappelette {

// Reads record 2 of the settings (open) and, when the setting is on, stamps today as the day of
// the last run, under the settings' lock: gives the days to look back on. G.RAP is left holding
// record 1 as the scan read it. Without the lock (another program holding it for long) nothing is
// stamped and nothing looked back on.
JOURS_A_RATTRAPER NOTER_JOUR_DE_PASSAGE();

// Walks the agenda (open) and announces, oldest day first and in record order within a day, each
// event that fell due on one of `jours` once (its latest day among them), headed by the day it
// fell due; an event that also falls due today is left to today's walk. The walk's first failed
// read is told through `lecture`.
void ANNONCER_JOURS_MANQUES(const JOURS_A_RATTRAPER& jours, LECTURE_AGENDA& lecture);

}  // namespace rappelette
