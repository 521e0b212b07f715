// annuler: the last ajouter, modifier or supprimer undone, through the undo kept beside the agenda.

#include "commands.h"
#include "files/agenda_files.h"
#include "files/file_io.h"
#include "files/undo.h"
#include "support.h"

namespace agenda {

int run_annuler(Context& c) {
    bool damaged = false;
    if (!read_undo_image(c.folder, &damaged)) {
        if (damaged) {
            c.msg.error("le dernier changement gardé pour « annuler » est illisible (" +
                        path_text(undo_image_path(c.folder)) + ") ; rien n'a été annulé.");
            return kRefused;
        }
        c.msg.error(
            "rien à annuler : aucun ajout, changement ou suppression d'un évènement "
            "n'est gardé (un seul se défait, le dernier, et une seule fois).");
        return kRefused;
    }
    AgendaFiles files(c.folder);
    std::error_code ec;
    if (!std::filesystem::exists(files.agenda().path(), ec)) {
        c.msg.error("rien à annuler : il n'y a plus d'agenda dans ce dossier.");
        return kRefused;
    }
    if (!files.open_agenda(Access::Write, c.msg)) return kRefused;
    UndoOutcome o = undo_last_change(files);
    files.agenda().close();
    switch (o.result) {
        case UndoOutcome::Result::Undone:
            switch (o.image.change) {
                case UndoImage::Change::Added:
                    c.msg.note("ajout annulé : " + event_sentence(o.image.record, o.image.after) +
                               " n'est plus dans l'agenda");
                    break;
                case UndoImage::Change::Changed:
                    c.msg.note(
                        "changement annulé : " + event_sentence(o.image.record, o.image.before) +
                        " est revenu tel qu'il était");
                    break;
                case UndoImage::Change::Removed:
                    c.msg.note(
                        "suppression annulée : " + event_sentence(o.record, o.image.before) +
                        " est revenu dans l'agenda" +
                        (o.record != o.image.record
                             ? " (à la fin : c'était le n° " + std::to_string(o.image.record) + ")"
                             : ""));
                    break;
            }
            return kSuccess;
        case UndoOutcome::Result::NothingKept:
            c.msg.error("rien à annuler.");
            return kRefused;
        case UndoOutcome::Result::Moved:
            c.msg.error(
                "l'agenda a changé depuis le dernier ajout, changement ou suppression "
                "(un import, un autre programme) : pour ne pas toucher un autre "
                "évènement, rien n'a été annulé.");
            return kRefused;
        case UndoOutcome::Result::Failed:
            c.msg.error("l'annulation n'a pas pu être écrite (" + o.why +
                        ") ; l'agenda est resté tel qu'il était.");
            return kRefused;
    }
    return kRefused;
}

}  // namespace agenda
