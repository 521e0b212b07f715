/*
 * Carries out the operations on single events of an agenda: add, change, delete, undo, list and
 * search. A write opens the agenda, makes its checks, drops the kept undo image, writes, tests the
 * store's error code, closes, and only then keeps a new image and reports. The record buffer
 * files.age is shared by all these steps: reads fill it and writes take their content from it, so
 * the order of calls matters.
 */
#include "events.h"

#include <system_error>

#include "commands/support.h"
#include "data/fichiers.h"
#include "files/agenda_files.h"
#include "files/file_io.h"
#include "files/undo.h"
#include "text/text_search.h"
#include "text/typography.h"
#include "text/user_text.h"

namespace agenda {

using rt::store::kOk;

namespace {

// The record just read is the event the caller saw under its number, blanks aside.
bool still_the_event(AgendaFiles& files, std::int32_t n, const EventValues* expected,
                     std::string_view done, Messages& msg) {
    // Without expected values the caller accepts whatever the record now holds.
    if (!expected) return true;
    rappelette::AGE_Enregistrement seen{};
    // The expected values go through a record too, so that both sides are compared in the same
    // form.
    store_values(seen, *expected);
    if (same_event(files.age, seen)) return true;
    msg.error(moved_meanwhile(n, done));
    return false;
}

// The number of a record of the agenda that holds `event` already, or 0. Only records of its
// date are copied out to be compared, so the check costs a plain walk of the agenda.
std::optional<std::int32_t> twin_of(AgendaFiles& files, const rappelette::AGE_Enregistrement& event,
                                    Messages& msg) {
    // Zero means no twin, while nullopt means the agenda could not be read through; callers must
    // keep the two apart.
    std::int32_t twin = 0;
    if (!files.walk_pieces(msg, [&](const rt::store::File::Piece& piece) {
            for (std::uint32_t i = 0; i < piece.count; ++i) {
                // The date is read in place. Only a match is worth the copy by take, which
                // overwrites files.age. A piece starting at record 101 with i = 4 gives record
                // 105.
                if (rappelette::DATE_EN_PLACE(piece, i) != event.DATEEVENEMENT) continue;
                const auto n = static_cast<std::int32_t>(piece.first + i);
                files.agenda().take(n);
                if (!same_event(files.age, event)) continue;
                twin = n;
                return false;
            }
            return true;
        })) {
        return std::nullopt;
    }
    return twin;
}

// Opens the agenda and reads record `n` for a change, which is refused when it is no longer
// the event the caller saw; its image before the change goes into `image`, and the image kept
// before is dropped. False after telling why.
bool ready_to_change(const Context& c, AgendaFiles& files, std::int32_t n,
                     const EventValues* expected, std::string_view done, UndoImage& image) {
    if (!open_to_change(files, n, c.msg)) return false;
    if (!read_record(files, n, c.msg)) return false;
    if (!still_the_event(files, n, expected, done, c.msg)) return false;
    // Copied before the caller alters files.age, since this is the state an undo brings back.
    image.record = n;
    image.before = files.age;
    // Dropped only once every check has passed, so a refused change leaves the previous undo
    // available. It goes before the write, so an old image never stays beside an agenda changed
    // after it; a write that then fails leaves nothing to undo.
    forget_undo_image(c.folder);
    return true;
}

// The store's answer to the change of record `n`: false after telling why it was not written
// (`failed`, then what became of the event).
bool written(AgendaFiles& files, std::int32_t n, std::string_view done, std::string_view failed,
             std::string_view kept, Messages& msg) {
    // Must follow the write directly, as it reads the store's latest error code. This code is
    // singled out because the record changed between our read and our write, which earns the same
    // message as a mismatch found earlier.
    if (files.store().error_code() == rt::store::kRecordChanged) {
        msg.error(moved_meanwhile(n, done));
        return false;
    }
    if (files.store().error_code() != kOk) {
        msg.error(event_name(n) + " : " + std::string(failed) + " (" +
                  files.last_error(files.agenda(), true) + ") ; " + std::string(kept));
        return false;
    }
    return true;
}

void warn_cut(Messages& msg, std::int32_t n, bool cut) {
    if (cut) msg.warning(event_name(n) + " : le texte a été coupé à 120 caractères");
}

}  // namespace

// Sets all three fields, so that apply_change replaces the entire event.
EventChange whole(const EventValues& e) { return {e.serial, e.code, e.comment}; }

// The texts are copied into strings, so the result stays usable after the record is overwritten.
EventValues values_of(const rappelette::AGE_Enregistrement& r) {
    return {r.DATEEVENEMENT, std::string(r.UNIQUE.view()), std::string(r.COMMENTAIRE.view())};
}

void store_values(rappelette::AGE_Enregistrement& r, const EventValues& e) {
    r.DATEEVENEMENT = e.serial;
    r.UNIQUE = e.code;
    r.COMMENTAIRE = e.comment;
}

// An absent field keeps its stored value, while a present but empty comment clears it. A change
// holding only a serial moves the event to another date and leaves its code and comment alone.
void apply_change(rappelette::AGE_Enregistrement& r, const EventChange& change) {
    if (change.serial) r.DATEEVENEMENT = *change.serial;
    if (change.code) r.UNIQUE = *change.code;
    if (change.comment) r.COMMENTAIRE = *change.comment;
}

void warn_about_event(const Context& c, std::string_view where, const EventValues& e) {
    warn_if_never_announced(c.msg, where, e.serial, e.code);
    warn_about_surprises(c, where, e.serial, e.code);
}

// Gathers its warnings for the caller to show, where warn_about_event writes straight to the
// messages.
std::vector<std::string> event_warnings(const Context& c, const EventValues& e) {
    std::vector<std::string> all;
    if (auto never = never_announced_warning(e.serial, e.code)) all.push_back(*never);
    for (auto& w : surprise_warnings(c, e.serial, e.code)) all.push_back(std::move(w));
    return all;
}

// Returns the new record's number, or 0 on any refusal or failure. A twin is refused without a
// message: a non-zero *twin is how the caller recognises that case and can word it.
std::int32_t add_event(const Context& c, const EventValues& e, bool cut, Twins twins,
                       std::int32_t* twin) {
    if (twin) *twin = 0;
    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, c.msg)) return 0;
    rappelette::AGE_Enregistrement event{};
    store_values(event, e);
    if (twins == Twins::Refused) {
        const auto found = twin_of(files, event, c.msg);
        if (!found) return 0;
        if (*found != 0) {
            files.agenda().close();
            if (twin) *twin = *found;
            return 0;
        }
    }
    // Placed after the twin search, so that refusing a duplicate does not cost the user the
    // previous undo.
    forget_undo_image(c.folder);
    // Filled only now, because the twin search may have left another record in files.age.
    files.age = event;
    files.agenda().add();
    if (files.store().error_code() != kOk) {
        c.msg.error("l'évènement n'a pas pu être ajouté à l'agenda (" +
                    files.last_error(files.agenda(), true) + ").");
        return 0;
    }
    // The number and the count are taken while the agenda is still open, and the count already
    // includes the new event.
    const std::int32_t n = files.agenda().current_record();
    UndoImage image;
    image.change = UndoImage::Change::Added;
    image.record = n;
    image.count_after = files.agenda().records();
    image.after = files.age;
    files.agenda().close();
    keep_for_undo(c, image);
    warn_cut(c.msg, n, cut);
    warn_about_event(c, event_name(n), e);
    return n;
}

bool change_event(const Context& c, std::int32_t n, const EventChange& change, bool cut,
                  const EventValues* expected) {
    Messages& msg = c.msg;
    AgendaFiles files(c.folder);
    UndoImage image;
    image.change = UndoImage::Change::Changed;
    if (!ready_to_change(c, files, n, expected, "modifié", image)) return false;
    // Applied over the record just read, so fields the change does not mention are written back as
    // they were.
    apply_change(files.age, change);
    files.agenda().put();
    if (!written(files, n, "modifié", "la modification n'a pas pu être écrite",
                 "l'évènement est resté tel qu'il était.", msg)) {
        return false;
    }
    image.after = files.age;
    image.count_after = files.agenda().records();
    files.agenda().close();
    keep_for_undo(c, image);
    warn_cut(msg, n, cut);
    // The warnings judge the merged event, not just the fields changed: a new date may be a
    // surprise only together with the code that was kept.
    warn_about_event(c, event_name(n), values_of(files.age));
    msg.note("modifié : " + event_sentence(n, files.age));
    return true;
}

// On success `removed`, when given, receives the event as it was before the deletion; on failure
// it is left untouched.
bool delete_event(const Context& c, std::int32_t n, EventValues* removed,
                  const EventValues* expected) {
    Messages& msg = c.msg;
    AgendaFiles files(c.folder);
    UndoImage image;
    image.change = UndoImage::Change::Removed;
    if (!ready_to_change(c, files, n, expected, "supprimé", image)) return false;
    // Counted before the erase, as the closing note needs the old total. With 10 records, deleting
    // n° 4 leaves 9 and moves 5 to 10 down by one; deleting n° 10 moves none, so the note says
    // nothing of it.
    const std::int32_t count = files.agenda().records();
    image.count_after = count - 1;
    files.agenda().erase();
    if (!written(files, n, "supprimé", "la suppression a échoué", "l'évènement est toujours là.",
                 msg)) {
        return false;
    }
    files.agenda().close();
    keep_for_undo(c, image);
    if (removed) *removed = values_of(image.before);
    msg.note("supprimé : " + event_sentence(n, image.before) +
             (n < count ? " (les évènements suivants avancent d'un numéro)" : ""));
    return true;
}

// *record gets the event's number after an undone change or deletion. It stays 0 after an undone
// addition, whose event is gone, and after every failure.
bool undo_last(const Context& c, std::int32_t* record) {
    if (record) *record = 0;
    bool damaged = false;
    // Looked up before the agenda is opened, so having nothing to undo is reported without
    // touching it. An unreadable image gets its own message, with its path.
    if (!read_undo_image(c.folder, &damaged)) {
        if (damaged) {
            c.msg.error("le dernier changement gardé pour « annuler » est illisible (" +
                        path_text(undo_image_path(c.folder)) + ") ; rien n'a été annulé.");
            return false;
        }
        c.msg.error(
            "rien à annuler : aucun ajout, changement ou suppression d'un évènement "
            "n'est gardé (un seul se défait, le dernier, et une seule fois).");
        return false;
    }
    AgendaFiles files(c.folder);
    std::error_code ec;
    // Tested before opening for writing, so that a vanished agenda gets a message of its own.
    if (!std::filesystem::exists(files.agenda().path(), ec)) {
        c.msg.error("rien à annuler : il n'y a plus d'agenda dans ce dossier.");
        return false;
    }
    if (!files.open_agenda(Access::Write, c.msg)) return false;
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
                    if (record) *record = o.record;
                    c.msg.note(
                        "changement annulé : " + event_sentence(o.image.record, o.image.before) +
                        " est revenu tel qu'il était");
                    break;
                case UndoImage::Change::Removed:
                    if (record) *record = o.record;
                    // The event may come back under another number, so the sentence uses o.record.
                    // If n° 4 returns as n° 10, the note adds that it was n° 4.
                    c.msg.note(
                        "suppression annulée : " + event_sentence(o.record, o.image.before) +
                        " est revenu dans l'agenda" +
                        (o.record != o.image.record
                             ? " (à la fin : c'était le n° " + std::to_string(o.image.record) + ")"
                             : ""));
                    break;
            }
            return true;
        case UndoOutcome::Result::NothingKept:
            c.msg.error("rien à annuler.");
            return false;
        case UndoOutcome::Result::Moved:
            c.msg.error(
                "l'agenda a changé depuis le dernier ajout, changement ou suppression "
                "(un import, un autre programme) : pour ne pas toucher un autre "
                "évènement, rien n'a été annulé.");
            return false;
        case UndoOutcome::Result::Failed:
            c.msg.error("l'annulation n'a pas pu être écrite (" + o.why +
                        ") ; l'agenda est resté tel qu'il était.");
            return false;
    }
    // Each case above returns, so only a result that none of them names gets here.
    return false;
}

// A missing agenda is an empty list, not an error; nullopt is kept for an agenda that could not be
// opened or read.
std::optional<std::vector<EventRow>> read_events(const std::filesystem::path& folder,
                                                 Messages& msg) {
    AgendaFiles files(folder);
    std::vector<EventRow> rows;
    if (!files.open_agenda(Access::Read, msg)) {
        if (files.missing()) return rows;
        return std::nullopt;
    }
    bool read_all = files.walk(rt::store::Order::Record, msg, [&](std::int32_t n) {
        // The walk has put record n into files.age by now; values_of copies it out before the next
        // one replaces it.
        rows.push_back({n, values_of(files.age)});
        return true;
    });
    files.agenda().close();
    // A partial list is thrown away, lest it pass for the whole agenda.
    if (!read_all) return std::nullopt;
    return rows;
}

// Converts to the store's text first and folds afterwards, so the key is in the form the stored
// comments are searched in. An empty word or one made of spaces is refused; spaces around a real
// word are not trimmed here.
Parsed<std::string> search_key(std::string_view utf8) {
    auto w = to_store_text(utf8);
    if (!w) return Parsed<std::string>::fail(w.error);
    if (w->find_first_not_of(' ') == std::string::npos) {
        return Parsed<std::string>::fail("donnez un mot à chercher");
    }
    return Parsed<std::string>::ok(fold_for_search(*w));
}

// Expects the key as search_key returns it, already folded, so one key serves for a whole list of
// comments.
bool matches_search(std::string_view comment, std::string_view key) {
    return contains_folded(comment, key);
}

}  // namespace agenda
