// ajouter, lister, modifier, supprimer: one event at a time.

#include "agenda_files.h"
#include "calendar/dates.h"
#include "command_support.h"
#include "commands.h"
#include "input.h"
#include "reminder_rules.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"
#include "text_search.h"
#include "user_text.h"

namespace agenda {

namespace {

using rt::store::kOk;

// The date of `ajouter` or `modifier`: a date text, or a raw serial given with --serie.
Parsed<std::int32_t> date_or_serial(const std::string* date, const std::string* serial) {
    // The serial wins when both pointers are set, and `date` is dereferenced without a test when
    // `serial` is null. Callers must therefore pass at least one; both of them do, after their own
    // usage checks.
    if (serial) {
        auto n = parse_integer(*serial);
        if (!n) return Parsed<std::int32_t>::fail("--serie : " + n.error);
        return n;
    }
    return parse_date(*date);
}

// Reads record `n` for a change; false after telling the user why not.
bool read_record(AgendaFiles& files, std::int32_t n, Messages& msg) {
    // get() reports through the store's error code, not a return value, and on success leaves the
    // record in `files.age`. Both callers rely on that: `run_modifier` overlays its changes on it,
    // `run_supprimer` describes it after the deletion.
    files.agenda().get(n);
    if (files.store().error_code() == kOk) return true;
    // The count is asked for after the failed read to tell two causes apart. With 5 records,
    // number 8 does not exist, while a failure on number 4 is a reading problem and shows the
    // store's own error.
    std::int32_t count = files.agenda().records();
    if (n > count) {
        msg.error(record_name(n) + " : il n'existe pas (l'agenda compte " + std::to_string(count) +
                  " enregistrement" + (count > 1 ? "s" : "") + ") ; « lister » donne les numéros.");
    } else {
        msg.error(record_name(n) + " : il ne peut pas être lu (" + files.last_error() + ").");
    }
    return false;
}

// Another program changed the agenda between the read of record `n` and its write: the number
// may now name another event, which must not be touched in its place.
std::string moved_meanwhile(std::int32_t n, std::string_view done) {
    return record_name(n) +
           " : un autre programme a changé l'agenda pendant cette commande (cet enregistrement, "
           "ou un autre supprimé avant lui, qui décale les numéros) ; pour ne pas toucher un "
           "autre évènement, rien n'a été " +
           std::string(done) + ". Vérifiez son numéro avec « lister », puis recommencez.";
}

// Opens the agenda to change record `n`, which a missing agenda cannot have: none is created.
bool open_to_change(AgendaFiles& files, std::int32_t n, Messages& msg) {
    // The overload with `ec` reports trouble through its result instead of throwing. Just a
    // definite not_found stops here; an unreadable folder, for instance, goes on to open_agenda().
    // As symlink_status() does not follow links, a link whose target is gone still counts as
    // present.
    std::error_code ec;
    if (std::filesystem::symlink_status(files.agenda().path(), ec).type() ==
        std::filesystem::file_type::not_found) {
        msg.error(record_name(n) +
                  " : il n'existe pas ; il n'y a pas encore d'agenda dans ce dossier "
                  "(« ajouter » ou « importer » en commencent un)");
        return false;
    }
    return files.open_agenda(Access::Write, msg);
}

// The day comes from the context's clock reading, so that one command works with a single date
// throughout, even when it runs across midnight.
std::int32_t today(const Context& c) {
    return rappelette::SERIE_DE_DATE(c.now.year, c.now.month, c.now.day);
}

}  // namespace

// Everything typed is checked before the agenda is opened, so a bad date, code or text leaves the
// files alone. Malformed arguments and dates return kUsage; a code or text that cannot be stored
// returns kRefused.
int run_ajouter(Context& c) {
    const auto& pos = c.line.positional;
    const std::string* serial = c.line.value("serie");
    // The command table admits 2 or 3 arguments because --serie takes the place of DATE. The exact
    // number can be settled only here, once it is known whether that option was given.
    std::size_t expected = serial ? 2 : 3;
    if (pos.size() != expected) {
        c.msg.error(serial ? "avec --serie, donnez le CODE et le TEXTE, sans DATE"
                           : "il faut une DATE, un CODE et un TEXTE ; usage : rappelette-agenda " +
                                 std::string(c.line.command->synopsis));
        return kUsage;
    }
    // Two arguments whose first reads as a date mean that DATE was typed along with --serie and
    // something else was left out. Without this test the date would be taken as the CODE.
    if (serial && parse_date(pos[0])) {
        c.msg.error("avec --serie, donnez le CODE et le TEXTE, sans DATE");
        return kUsage;
    }
    auto date = date_or_serial(serial ? nullptr : &pos[0], serial);
    if (!date) {
        c.msg.error(date.error);
        return kUsage;
    }
    // Counting back from `expected` serves both forms: with a DATE the code is pos[1] and the text
    // pos[2]; with --serie they are pos[0] and pos[1].
    auto code = store_code(pos[expected - 2]);
    if (!code) {
        c.msg.error(code.error);
        return kRefused;
    }
    // `cut` is set by store_comment() but reported after the add, because the warning names the
    // record and its number is not known yet.
    bool cut = false;
    auto text = store_comment(pos[expected - 1], c.line.has("couper"), &cut);
    if (!text) {
        c.msg.error(text.error);
        return kRefused;
    }

    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, c.msg)) return kRefused;
    // `files.age` is the record buffer that add() writes from, so the three fields must be filled
    // before the call.
    files.age.DATEEVENEMENT = *date;
    files.age.UNIQUE = *code;
    files.age.COMMENTAIRE = *text;
    files.agenda().add();
    if (files.store().error_code() != kOk) {
        c.msg.error("EPHEMERI : l'évènement n'a pas pu être ajouté (" +
                    files.last_error(files.agenda(), true) + ").");
        return kRefused;
    }
    // The number is taken while the agenda is still open and the new record is current; the
    // warnings and the output below need it after the close.
    std::int32_t n = files.agenda().current_record();
    files.agenda().close();
    if (cut) c.msg.warning(record_name(n) + " : le texte a été coupé à 120 caractères");
    warn_if_never_announced(c.msg, record_name(n), *date, *code);
    warn_about_surprises(c.msg, record_name(n), *date, *code, today(c));
    // The bare number goes to the output and the warnings to `msg`, so a script can read the
    // result without parsing a sentence.
    c.out << n << '\n';
    return kSuccess;
}

// Both filters are prepared before the agenda is opened, then applied to each record of the walk;
// a record must pass both when both are given. The rows are written as the walk goes, so little is
// held in memory.
int run_lister(Context& c) {
    // --texte: a word of the text, whatever its case and accents; --code: the code as the
    // reminder compares it (case and trailing blanks aside).
    std::optional<std::string> word, wanted_code;
    if (const std::string* t = c.line.value("texte")) {
        auto w = to_store_text(*t);
        // A word made up of blanks is refused as well as one that cannot be converted: it would
        // match nearly any text and filter nothing.
        if (!w || w->find_first_not_of(' ') == std::string::npos) {
            c.msg.error("--texte : " + (w ? std::string("donnez un mot à chercher") : w.error));
            return kUsage;
        }
        word = fold_for_search(*w);
    }
    if (const std::string* k = c.line.value("code")) {
        auto stored = store_code(*k);
        if (!stored) {
            c.msg.error("--code : " + stored.error);
            return kUsage;
        }
        wanted_code = rt::text::to_lower(*stored);
    }
    AgendaFiles files(c.folder);
    // A missing agenda is a valid answer to a listing, so it returns success. `run_exporter`
    // treats the same case as a refusal, since it would have no file to deliver.
    if (!files.open_agenda(Access::Read, c.msg)) return files.missing() ? kSuccess : kRefused;
    // `seen` counts the records read and `count` those that pass the filters. The two together
    // tell an empty agenda from a search without a match at the end.
    std::int32_t count = 0, seen = 0;
    bool read_all = files.walk(
        c.line.has("cle") ? rt::store::Order::Key : rt::store::Order::Record, c.msg,
        [&](std::int32_t n) {
            ++seen;
            if (word && !contains_folded(files.age.COMMENTAIRE.view(), *word)) return true;
            if (wanted_code && !rt::text::equal_padded(rt::text::to_lower(files.age.UNIQUE.view()),
                                                       *wanted_code)) {
                return true;
            }
            // The heading is held back until the first match, so a listing without results prints
            // no lone heading.
            if (count++ == 0) {
                c.out << "   N°  " << pad("Date", 12) << pad("Code", 10) << pad("Répétition", 48)
                      << "Texte\n";
            }
            // Numbers are right-aligned on five columns: 42 gets three blanks in front. A number
            // of six digits is printed whole and pushes its row to the right.
            std::string number = std::to_string(n);
            if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
            std::string code = shown_store_text(files.age.UNIQUE.view());
            c.out << number << "  " << pad(format_date(files.age.DATEEVENEMENT), 12)
                  << pad(code, 10)
                  << pad(recurrence_words(files.age.DATEEVENEMENT, files.age.UNIQUE.view()), 48)
                  << shown_store_text(files.age.COMMENTAIRE.view()) << '\n';
            return true;
        });
    files.agenda().close();
    // A walk that failed part way has already printed some rows. The exit code is what tells the
    // caller that the list is incomplete, and the notes below are skipped because their counts
    // would be wrong.
    if (!read_all) return kRefused;
    if (seen == 0) {
        c.msg.note("l'agenda est vide (« ajouter » ou « importer » le remplissent)");
    } else if (count == 0) {
        c.msg.note("aucun des " + std::to_string(seen) + " évènements ne correspond");
    }
    return kSuccess;
}

// positional[0] exists because the command table demands exactly one argument. The new values are
// checked first, then the record is read, overlaid and written back whole, so fields without an
// option keep what they held.
int run_modifier(Context& c) {
    auto n = parse_record_number(c.line.positional[0]);
    if (!n) {
        c.msg.error(n.error);
        return kUsage;
    }
    const std::string* date_text = c.line.value("date");
    const std::string* serial_text = c.line.value("serie");
    const std::string* code_text = c.line.value("code");
    const std::string* comment_text = c.line.value("texte");
    if (date_text && serial_text) {
        c.msg.error("donnez --date ou --serie, pas les deux");
        return kUsage;
    }
    if (!date_text && !serial_text && !code_text && !comment_text) {
        c.msg.error("rien à modifier : donnez --date, --serie, --code ou --texte");
        return kUsage;
    }
    // An empty optional means that the option was not given. That differs from a given value which
    // happens to be 0 or an empty text.
    std::optional<std::int32_t> date;
    if (date_text || serial_text) {
        auto d = date_or_serial(date_text, serial_text);
        if (!d) {
            c.msg.error(d.error);
            return kUsage;
        }
        date = *d;
    }
    std::optional<std::string> code, comment;
    bool cut = false;
    if (code_text) {
        auto k = store_code(*code_text);
        if (!k) {
            c.msg.error(record_name(*n) + " : " + k.error + " ; rien n'a été modifié.");
            return kRefused;
        }
        code = *k;
    }
    if (comment_text) {
        auto t = store_comment(*comment_text, c.line.has("couper"), &cut);
        if (!t) {
            c.msg.error(record_name(*n) + " : " + t.error + " ; rien n'a été modifié.");
            return kRefused;
        }
        comment = *t;
    }

    AgendaFiles files(c.folder);
    if (!open_to_change(files, *n, c.msg)) return kRefused;
    if (!read_record(files, *n, c.msg)) return kRefused;
    // These assignments must come after read_record(), which fills the same buffer and would
    // overwrite them.
    if (date) files.age.DATEEVENEMENT = *date;
    if (code) files.age.UNIQUE = *code;
    if (comment) files.age.COMMENTAIRE = *comment;
    files.agenda().put();
    // This code is tested before the general failure because its advice differs: the number may
    // have moved, so the user has to look it up again rather than simply retry.
    if (files.store().error_code() == rt::store::kRecordChanged) {
        c.msg.error(moved_meanwhile(*n, "modifié"));
        return kRefused;
    }
    if (files.store().error_code() != kOk) {
        c.msg.error(record_name(*n) + " : la modification n'a pas pu être écrite (" +
                    files.last_error(files.agenda(), true) +
                    ") ; l'enregistrement est resté tel qu'il était.");
        return kRefused;
    }
    files.agenda().close();
    if (cut) c.msg.warning(record_name(*n) + " : le texte a été coupé à 120 caractères");
    // The checks use the merged record, not just the options: a new date can clash with the code
    // that was already there.
    warn_if_never_announced(c.msg, record_name(*n), files.age.DATEEVENEMENT,
                            files.age.UNIQUE.view());
    warn_about_surprises(c.msg, record_name(*n), files.age.DATEEVENEMENT, files.age.UNIQUE.view(),
                         today(c));
    c.msg.note(record_name(*n) + " modifié : " + describe(files.age));
    return kSuccess;
}

int run_supprimer(Context& c) {
    auto n = parse_record_number(c.line.positional[0]);
    if (!n) {
        c.msg.error(n.error);
        return kUsage;
    }
    AgendaFiles files(c.folder);
    if (!open_to_change(files, *n, c.msg)) return kRefused;
    if (!read_record(files, *n, c.msg)) return kRefused;
    // The count is taken before erase(), while it still includes the record. Deleting 3 of 5
    // renumbers 4 and 5, so the note says so; deleting 5 of 5 moves nothing, and `*n < count` is
    // false.
    std::int32_t count = files.agenda().records();
    files.agenda().erase();
    if (files.store().error_code() == rt::store::kRecordChanged) {
        c.msg.error(moved_meanwhile(*n, "supprimé"));
        return kRefused;
    }
    if (files.store().error_code() != kOk) {
        c.msg.error(record_name(*n) + " : la suppression a échoué (" +
                    files.last_error(files.agenda(), true) +
                    ") ; l'enregistrement est toujours là.");
        return kRefused;
    }
    files.agenda().close();
    // The buffer still holds the event as read_record() loaded it, which lets the note show what
    // was removed, so that the user could type it in again.
    c.msg.note(record_name(*n) + " supprimé : " + describe(files.age) +
               (*n < count ? " (les enregistrements suivants avancent d'un numéro)" : ""));
    return kSuccess;
}

}  // namespace agenda
