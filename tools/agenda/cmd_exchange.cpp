// importer and exporter: the agenda as CSV or iCalendar.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <span>
#include <tuple>

#include "agenda_files.h"
#include "command_support.h"
#include "commands.h"
#include "csv.h"
#include "file_io.h"
#include "icalendar.h"
#include "input.h"
#include "lines.h"
#include "reminder_rules.h"
#include "user_text.h"

namespace agenda {

namespace {

using rt::store::kOk;

enum class Format { Csv, Ics };

// Only A to Z change, by adding 32 ('A' is 65, 'a' is 97). Bytes of accented UTF-8 letters pass
// through untouched and the locale plays no part, which is enough for format names and extensions.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    }
    return out;
}

// --format when given; else the content (BEGIN:VCALENDAR) or the file's extension.
Parsed<Format> choose_format(const std::string* option, const std::filesystem::path* file,
                             std::string_view content) {
    using R = Parsed<Format>;
    // An explicit option settles the matter without a look at the file. A format name that is not
    // known is an error rather than a reason to fall back on guessing.
    if (option) {
        std::string f = lower_ascii(*option);
        if (f == "csv") return R::ok(Format::Csv);
        if (f == "ics" || f == "ical" || f == "icalendar") return R::ok(Format::Ics);
        return R::fail("--format : « " + printable(*option) + " » ; les formats sont csv et ics");
    }
    // A byte-order mark, blanks or empty lines may come before the first real line, and would hide
    // the marker from the comparison below.
    std::string_view head = strip_utf8_bom(content);
    while (!head.empty() && (head.front() == ' ' || head.front() == '\r' || head.front() == '\n')) {
        head.remove_prefix(1);
    }
    // "begin:vcalendar" is 15 characters long. Shorter content just gives a shorter piece, which
    // cannot be equal. The content is tested before the extension, so a calendar saved as .txt or
    // .csv is still read as one.
    if (lower_ascii(head.substr(0, 15)) == "begin:vcalendar") return R::ok(Format::Ics);
    if (file && lower_ascii(path_text(file->extension())) == ".ics") return R::ok(Format::Ics);
    return R::ok(Format::Csv);
}

// --format when given; else the target's extension, .csv or .ics, and no guess at any other:
// a file named otherwise would be opened by the wrong program. Standard output gets CSV.
Parsed<Format> export_format(const std::string* option, const std::filesystem::path* file) {
    using R = Parsed<Format>;
    // With no option and no file, the empty content and the null path lead choose_format() to its
    // last line, CSV. With an option, its first branch answers.
    if (option || !file) return choose_format(option, file, {});
    const std::string ext = lower_ascii(path_text(file->extension()));
    if (ext == ".csv") return R::ok(Format::Csv);
    if (ext == ".ics") return R::ok(Format::Ics);
    return R::fail("« " + printable(path_text(*file)) +
                   " » : son extension ne dit pas le format ; nommez le fichier .csv ou .ics, ou "
                   "donnez --format csv ou --format ics");
}

// The time of the export in UTC, as iCalendar's DTSTAMP wants it.
std::string utc_stamp() {
    using namespace std::chrono;
    // Flooring to whole seconds and then to days splits the clock into a date and the time since
    // midnight, both in UTC. 5 March 2024 at 07:08:09 gives 20240305T070809Z: 16 characters and
    // the final zero, within the 24 of `buf`.
    auto now = floor<seconds>(system_clock::now());
    auto day = floor<days>(now);
    year_month_day ymd{day};
    hh_mm_ss<seconds> t{now - day};
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(t.hours().count()), static_cast<int>(t.minutes().count()),
                  static_cast<int>(t.seconds().count()));
    return buf;
}

// An event ready to be stored, with the line it came from so that warnings can still point into
// the imported file.
struct StoreEvent {
    int line;
    rappelette::AGE_Enregistrement record;
};

using Identity = std::tuple<std::int32_t, std::string, std::string>;

// Trailing padding of the fixed-size fields is dropped, so that a stored record and a freshly
// converted one compare equal when their contents do. Date, code and text must all match; a
// difference of case makes another event.
Identity identity_of(const rappelette::AGE_Enregistrement& r) {
    return {r.DATEEVENEMENT, std::string(r.UNIQUE.trimmed()), std::string(r.COMMENTAIRE.trimmed())};
}

}  // namespace

// The work goes in stages: read and convert the file, report its problems, decide whether to go
// on, then open the agenda and add what is new. Nothing is opened for writing until the file has
// been accepted.
int run_importer(Context& c) {
    std::filesystem::path file = path_from_utf8(c.line.positional[0]);
    std::string name = path_text(file);
    auto content = read_file_capped(file, kMaxFileBytes);
    if (!content) {
        c.msg.error(content.error);
        return kRefused;
    }
    if (is_utf16(*content)) {
        // A spreadsheet's "Unicode text": read as the UTF-8 it stands for.
        Utf16Result utf8 = utf16_to_utf8(*content);
        if (!utf8.fault.empty()) {
            c.msg.error(name + " : " + utf8.fault);
            return kRefused;
        }
        content.value = std::move(utf8.text);
    }
    // This has to follow the UTF-16 conversion: the search for BEGIN:VCALENDAR compares single
    // bytes and would miss it in two-byte text.
    auto format = choose_format(c.line.value("format"), &file, *content);
    if (!format) {
        c.msg.error(format.error);
        return kUsage;
    }
    ReadResult read = *format == Format::Ics ? ics::read(*content) : csv::read(*content);

    // Into the store's form; what does not fit joins the problems of the file itself.
    bool cut_allowed = c.line.has("couper");
    std::vector<StoreEvent> events;
    // An event that does not fit is recorded as a problem and left out, and the loop goes on, so
    // the user sees the faults of many lines in one run.
    for (const ReadEvent& e : read.events) {
        auto code = store_code(e.code);
        if (!code) {
            add_problem(read, e.line, code.error);
            continue;
        }
        bool cut = false;
        auto text = store_comment(e.text, cut_allowed, &cut);
        if (!text) {
            add_problem(read, e.line, text.error);
            continue;
        }
        StoreEvent s{e.line, {}};
        s.record.DATEEVENEMENT = e.serial;
        s.record.UNIQUE = *code;
        s.record.COMMENTAIRE = *text;
        if (cut)
            c.msg.warning(name + ", ligne " + std::to_string(e.line) +
                          " : le texte a été coupé à 120 caractères");
        events.push_back(s);
    }
    // A line number of 0 or less stands for the file as a whole, so the message then names the
    // file alone.
    auto where = [&](int line) {
        return line > 0 ? name + ", ligne " + std::to_string(line) : name;
    };
    // Problems found during conversion were appended after those of the reader. Sorting brings
    // them back into file order, and a stable sort keeps several problems of one line in the order
    // they were found.
    std::stable_sort(read.problems.begin(), read.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& p : read.problems) c.msg.error(where(p.line) + " : " + p.message);
    for (const Problem& p : read.notes) c.msg.note(where(p.line) + " : " + p.message);
    if (read.stopped && read.problems.size() >= kMaxProblems) {
        c.msg.error(name + " : trop de problèmes, la lecture s'est arrêtée là");
    }
    bool partial = c.line.has("partiel");
    // Without --partiel one problem refuses the whole file. With it the sound events go on, unless
    // reading stopped early: the rest of the file is then unknown, and a partial import would
    // leave out events without naming them.
    if (!read.problems.empty() && (!partial || read.stopped)) {
        c.msg.error("rien n'a été importé : corrigez ces lignes" +
                    std::string(read.stopped ? "" : ", ou importez le reste avec --partiel") + ".");
        return kRefused;
    }
    for (const StoreEvent& e : events) {
        warn_if_never_announced(c.msg, where(e.line), e.record.DATEEVENEMENT,
                                e.record.UNIQUE.view());
    }

    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, c.msg)) return kRefused;
    // Events the agenda holds already are not added twice: importing a file again, or again
    // after an interruption, finishes the job instead of doubling it.
    std::set<Identity> present;
    // The walk loads each record into `files.age`, from which its identity is taken. If it fails,
    // the set is incomplete and events already stored could be added again, so the import stops
    // before writing.
    if (!files.walk(rt::store::Order::Record, c.msg, [&](std::int32_t) {
            present.insert(identity_of(files.age));
            return true;
        })) {
        return kRefused;
    }
    int added = 0, skipped = 0;
    std::int32_t first = 0, last = 0;
    // All the new events go in as one change of the store: the import lands whole or not at
    // all, and the agenda is held for writing once, however long the file.
    std::vector<std::byte> batch;
    // `present` holds what the agenda had before the import and is not extended here, so two
    // identical events within the file are both added.
    for (const StoreEvent& e : events) {
        if (present.count(identity_of(e.record))) {
            ++skipped;
            continue;
        }
        // The record's bytes are appended as they lie in memory, so `batch` is a plain run of
        // whole records, one per event counted in `added`.
        auto bytes = std::as_bytes(std::span(&e.record, 1));
        batch.insert(batch.end(), bytes.begin(), bytes.end());
        ++added;
    }
    // When every event was already present there is nothing to write: the store is left alone, and
    // the summary gives no record numbers.
    if (added > 0) {
        files.agenda().add_all(batch);
        if (files.store().error_code() != kOk) {
            c.msg.error(name + " : l'ajout dans EPHEMERI a échoué (" + files.last_error() +
                        ") ; rien n'a été importé.");
            return kRefused;
        }
        // The new records are consecutive and the last one is current after the call. With 3 added
        // and 12 current, the first is 12 - 3 + 1 = 10.
        last = files.agenda().current_record();
        first = last - added + 1;
    }
    files.agenda().close();
    std::string summary = std::to_string(added) + " évènement(s) importé(s) de " + name;
    if (added > 0) {
        summary += first == last ? " (enregistrement " + std::to_string(first) + ")"
                                 : " (enregistrements " + std::to_string(first) + " à " +
                                       std::to_string(last) + ")";
    }
    if (skipped > 0)
        summary += ", " + std::to_string(skipped) + " déjà présent(s) laissé(s) de côté";
    // Problems can remain at this point only with --partiel. The refused lines are counted in the
    // summary, and the command still returns success because the user asked for the rest.
    if (!read.problems.empty()) {
        summary += ", " + std::to_string(read.problems.size()) + " ligne(s) refusée(s)";
    }
    c.msg.note(summary);
    return kSuccess;
}

// The target and the format are checked before the agenda is opened, and the whole text is built
// in memory before the target is touched. A failed read therefore leaves an existing export as it
// was.
int run_exporter(Context& c) {
    std::optional<std::filesystem::path> file;
    if (!c.line.positional.empty()) file = path_from_utf8(c.line.positional[0]);
    AgendaFiles files(c.folder);
    if (file) {
        // This must come before any writing, and it applies whatever the format: a target that is
        // one of the agenda's own files would be replaced by its own export.
        if (std::string_view owner = files.owner_of(*file); !owner.empty()) {
            c.msg.error("« " + path_text(*file) + " » est le fichier " + std::string(owner) +
                        " de l'agenda, ou l'un de ses fichiers de travail : l'export le "
                        "remplacerait et le détruirait. Rien n'a été écrit ; donnez un autre nom, "
                        "par exemple agenda.csv ou agenda.ics.");
            return kRefused;
        }
    }
    auto format = export_format(c.line.value("format"), file ? &*file : nullptr);
    if (!format) {
        c.msg.error(format.error);
        return kUsage;
    }
    if (!files.open_agenda(Access::Read, c.msg)) {
        if (files.missing()) c.msg.error("rien à exporter : aucun fichier n'a été écrit.");
        return kRefused;
    }
    std::vector<ExportEvent> events;
    // Each event is copied out with its text converted, because the next step of the walk reuses
    // `files.age`. The meaning of the code is worked out here so that the writers receive the
    // recurrence and importance ready-made.
    bool read_all = files.walk(rt::store::Order::Record, c.msg, [&](std::int32_t n) {
        CodeMeaning m = meaning_of_code(files.age.UNIQUE.view());
        events.push_back({n, files.age.DATEEVENEMENT, from_store_text(files.age.UNIQUE.view()),
                          from_store_text(files.age.COMMENTAIRE.view()), m.recurrence,
                          m.important});
        return true;
    });
    files.agenda().close();
    if (!read_all) return kRefused;

    std::string text;
    std::vector<Problem> problems;
    if (*format == Format::Ics) {
        auto w = ics::write(events, utc_stamp());
        text = std::move(w.text);
        problems = std::move(w.problems);
    } else {
        // Spreadsheets recognise UTF-8 by its byte-order mark; a pipe has no use for one.
        text = (file ? "\xEF\xBB\xBF" : "") + csv::write(events, &problems);
    }
    // For an export, the `line` of a problem carries a record number, hence record_name() where
    // the import names a line of the file.
    for (const Problem& p : problems) c.msg.error(record_name(p.line) + " : " + p.message);
    // The subtraction takes each problem to stand for one event left out: 10 events and 2 problems
    // give 8 written. A writer that reported two problems for one event would make the count
    // wrong.
    std::size_t written = events.size() - problems.size();
    if (file) {
        // An empty string means success; otherwise it holds the reason for the failure.
        std::string why = write_file_atomically(*file, text);
        if (!why.empty()) {
            c.msg.error("l'export n'a pas pu être écrit : " + why);
            return kRefused;
        }
        c.msg.note(std::to_string(written) + " évènement(s) exporté(s) dans " + path_text(*file));
    } else {
        c.out << text;
    }
    // The events that could be written are delivered even when others could not. The exit code
    // then tells a script that the export is incomplete.
    return problems.empty() ? kSuccess : kRefused;
}

}  // namespace agenda
