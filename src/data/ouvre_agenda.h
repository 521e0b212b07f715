#pragma once
// The daily scan's own way to the agenda: opened directly, never created, and never lost in
// silence. A missing agenda is a day without events; anything else that keeps the scan from
// its events is told to the user through the standard warnings.

#include "data/types.h"
#include "runtime/store/store.h"

namespace rappelette {

// Opens `fichier` with `mode` for a walk in record order: a key to rebuild does not stop it, and
// while another program writes the file the open waits for it a few seconds. A missing file
// returns false without a word. Any other failure shows the catalogue's warning for its code,
// naming the file and the error (47: warning 1, which ends the program; else warning 30) and
// returns false: the scan then has an empty day and goes on to its end. After a failure of the
// system (90) the open is tried once more, silently.
bool OUVRE_AGENDA(rt::store::File& fichier, BYTE mode);

// A walk that tells its first failed read. ENCORE() is the EOF test of the walk (true while a
// record follows); after each NEXT, LECTURE_REUSSIE() says whether the record buffer holds the
// record just read. The first failure of the walk (a read, or an EOF test that failed) is shown
// once with warning 35, naming the file and the error. A file that was not opened has nothing
// to tell: its walk is simply empty.
class LECTURE_AGENDA {
public:
    LECTURE_AGENDA(rt::store::File& fichier, bool ouvert);
    bool ENCORE();
    bool LECTURE_REUSSIE();

private:
    void SIGNALER();
    rt::store::Store& store_;  // the runtime's, whose error each read leaves
    rt::store::File& fichier_;
    bool ouvert_;
    bool signalee_ = false;
};

}  // namespace rappelette
