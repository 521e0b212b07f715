// importer and exporter: the agenda as CSV or iCalendar.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <tuple>

#include "calendar/preavis.h"
#include "commands.h"
#include "commands/avant.h"
#include "files/agenda_files.h"
#include "files/file_io.h"
#include "formats/calendar_fit.h"
#include "formats/csv.h"
#include "formats/encoding.h"
#include "formats/icalendar.h"
#include "formats/known_events.h"
#include "formats/lines.h"
#include "formats/occurrences.h"
#include "reminder_rules.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

namespace {

using rt::store::kOk;

enum class Format { Csv, Ics };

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
    if (option) {
        std::string f = lower_ascii(*option);
        if (f == "csv") return R::ok(Format::Csv);
        if (f == "ics" || f == "ical" || f == "icalendar") return R::ok(Format::Ics);
        return R::fail("--format : « " + printable(*option) + " » ; les formats sont csv et ics");
    }
    std::string_view head = strip_utf8_bom(content);
    while (!head.empty() && (head.front() == ' ' || head.front() == '\r' || head.front() == '\n')) {
        head.remove_prefix(1);
    }
    if (lower_ascii(head.substr(0, 15)) == "begin:vcalendar") return R::ok(Format::Ics);
    if (file && lower_ascii(path_text(file->extension())) == ".ics") return R::ok(Format::Ics);
    return R::ok(Format::Csv);
}

// --format when given; else the target's extension, .csv or .ics, and no guess at any other:
// a file named otherwise would be opened by the wrong program. Standard output gets CSV.
Parsed<Format> export_format(const std::string* option, const std::filesystem::path* file) {
    using R = Parsed<Format>;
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

using Identity = std::tuple<std::int32_t, std::string, std::string>;

Identity identity_of(const rappelette::AGE_Enregistrement& r) {
    return {r.DATEEVENEMENT, std::string(r.UNIQUE.trimmed()), std::string(r.COMMENTAIRE.trimmed())};
}

// The events of an import are set aside beside the agenda this many at a time, then land in it in
// one change of the store: an import of any size lands whole or not at all, and a larger file
// costs no more memory.
constexpr std::size_t kImportBatch = 4096;

// Reads the whole file once, giving each event in the store's form to `each` (its line, the
// record, whether its text was cut); what does not fit the store joins the file's problems.
void read_events(
    std::istream& in, Format format, bool cut_allowed, ReadResult& read,
    const std::function<void(int, const rappelette::AGE_Enregistrement&, bool)>& each) {
    rappelette::AGE_Enregistrement record;
    read.on_event = [&](ReadEvent&& e) {
        // Another calendar program's event is named by its text and date: its lines are many.
        const bool calendar = format == Format::Ics;
        FittedText fit;
        if (calendar) fit = fit_calendar_event(e);
        const std::string& fitted = calendar ? fit.text : e.text;
        auto label = [&] {
            return calendar ? event_label(e.text, e.serial) + " : " : std::string();
        };
        auto refuse = [&](const std::string& why) {
            add_problem(read, e.line, label() + why);
            ++read.refused_events;
        };
        auto code = store_code(e.code);
        if (code && e.advance >= 0) code = code_with_advance(*code, e.advance);
        if (!code) {
            refuse(code.error);
            return;
        }
        bool cut = false;
        auto text = store_comment(fitted, cut_allowed, &cut);
        if (!text) {
            refuse(text.error);
            return;
        }
        if (!fit.dropped.empty()) {
            std::string without;
            for (const auto& d : fit.dropped) without += (without.empty() ? "" : ", sans ") + d;
            add_note(read, e.line, label() + "l'agenda le garde sans " + without);
        }
        record = {};
        record.DATEEVENEMENT = e.serial;
        record.UNIQUE = *code;
        record.COMMENTAIRE = *text;
        each(e.line, record, cut);
    };
    in.clear();
    in.seekg(0);
    if (format == Format::Ics) {
        ics::read(in, read);
    } else {
        csv::read(in, read);
    }
    read.on_event = nullptr;
}

}  // namespace

int run_importer(Context& c) {
    std::filesystem::path file = path_from_utf8(c.line.positional[0]);
    std::string name = path_text(file);
    auto in = open_regular_input(file);
    if (!in) {
        c.msg.error(in.error);
        return kRefused;
    }
    // A spreadsheet's "Unicode text" (UTF-16 with its mark) is read as the UTF-8 it stands for.
    DecodedInput input(**in);
    std::istream* source = &input.stream();
    std::string head(64, '\0');
    source->read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(source->gcount()));
    if (!input.fault().empty()) {
        c.msg.error(name + " : " + input.fault());
        return kRefused;
    }
    auto format = choose_format(c.line.value("format"), &file, head);
    if (!format) {
        c.msg.error(format.error);
        return kUsage;
    }
    // Spreadsheets on Windows write CSV in Windows-1252 unless told otherwise. (A workbook is
    // no text at all, which the CSV reader says.)
    if (*format == Format::Csv && !csv::is_workbook(head)) {
        input.windows1252_unless_utf8();
        source = &input.stream();
        if (input.encoding() == Encoding::Windows1252) {
            c.msg.note(name +
                       " n'est pas en UTF-8 : il est lu comme Windows-1252, le codage des "
                       "tableurs sous Windows (vérifiez les accents avec « lister »)");
        }
    }
    const bool cut_allowed = c.line.has("couper");

    // A first reading only checks: nothing is written while a problem may still come.
    ReadResult read;
    std::size_t usable = 0;
    read_events(*source, *format, cut_allowed, read,
                [&](int line, const rappelette::AGE_Enregistrement&, bool cut) {
                    ++usable;
                    if (cut) {
                        c.msg.warning(name + ", ligne " + std::to_string(line) +
                                      " : le texte a été coupé à 120 caractères");
                    }
                });
    if (!input.fault().empty()) {
        c.msg.error(name + " : " + input.fault());
        return kRefused;
    }
    auto where = [&](int line) {
        return line > 0 ? name + ", ligne " + std::to_string(line) : name;
    };
    std::stable_sort(read.problems.begin(), read.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& p : read.problems) c.msg.error(where(p.line) + " : " + p.message);
    for (const Problem& p : read.notes) c.msg.note(where(p.line) + " : " + p.message);
    if (read.notes_left_out > 0) {
        c.msg.note(name + " : " + std::to_string(read.notes_left_out) +
                   " autres remarques de ce genre ne sont pas écrites");
    }
    if (read.stopped && read.problems.size() >= kMaxProblems) {
        c.msg.error(name + " : trop de problèmes, la lecture s'est arrêtée là");
    }
    bool partial = c.line.has("partiel");
    const bool about_the_file = std::all_of(read.problems.begin(), read.problems.end(),
                                            [](const Problem& p) { return p.line == 0; });
    // A calendar's events take many lines each: what is counted for it is events.
    const std::size_t events_refused = read.refused_events;
    const std::string events_words =
        std::to_string(events_refused) +
        (events_refused > 1 ? " évènements refusés" : " évènement refusé");
    if (!read.problems.empty() && (!partial || read.stopped)) {
        const std::string rest =
            std::string(read.stopped ? "" : ", ou importez le reste avec --partiel") + ".";
        if (about_the_file) {
            c.msg.error("rien n'a été importé.");
        } else if (*format == Format::Ics && events_refused > 0) {
            c.msg.error("rien n'a été importé : " + events_words +
                        (events_refused > 1 ? " ; corrigez-les" : " ; corrigez-le") + rest);
        } else {
            c.msg.error("rien n'a été importé : corrigez ces lignes" + rest);
        }
        return kRefused;
    }
    std::string refused;
    if (*format == Format::Ics) {
        if (events_refused > 0) refused = ", " + events_words;
    } else if (!read.problems.empty()) {
        refused = ", " + std::to_string(read.problems.size()) + " ligne(s) refusée(s)";
    }
    // Nothing to add: the agenda is neither touched nor, when missing, created.
    if (usable == 0) {
        if (read.problems.empty()) {
            c.msg.error(name + " ne contient aucun évènement : rien n'a été importé.");
            return kRefused;
        }
        c.msg.note("0 évènement(s) importé(s) de " + name + refused);
        return kSuccess;
    }

    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Write, c.msg)) return kRefused;
    // Events the agenda holds already are not added twice: importing a file again, or again
    // after an interruption, finishes the job instead of doubling it.
    KnownEvents present;
    present.reserve(static_cast<std::size_t>(std::max(files.agenda().records(), 0)));
    auto hash_of = [](const rappelette::AGE_Enregistrement& r) {
        return ics::identity_hash(r.DATEEVENEMENT, r.UNIQUE.trimmed(), r.COMMENTAIRE.trimmed());
    };
    if (!files.walk(rt::store::Order::Record, c.msg, [&](std::int32_t n) {
            present.add(hash_of(files.age), n);
            return true;
        })) {
        return kRefused;
    }
    present.seal();
    auto already_there = [&](const rappelette::AGE_Enregistrement& record) {
        return present.holds(hash_of(record), [&](std::int32_t n) {
            files.agenda().get(n);
            return files.store().error_code() == kOk &&
                   identity_of(files.age) == identity_of(record);
        });
    };
    int added = 0, skipped = 0;
    std::int32_t first = 0, last = 0;
    std::size_t seen = 0;
    bool failed = false;
    std::vector<rappelette::AGE_Enregistrement> batch;
    batch.reserve(std::min(usable, kImportBatch));
    auto refuse = [&] {
        c.msg.error(name + " : l'ajout dans EPHEMERI a échoué (" +
                    files.last_error(files.agenda(), true) + ") ; rien n'a été importé.");
        failed = true;
    };
    // An import that fits in one lot is one add_all(); a larger one is staged lot by lot and
    // lands at the end.
    auto flush = [&](bool end) {
        if (failed || batch.empty()) return;
        auto& agenda = files.agenda();
        if (end && agenda.staged() == 0) {
            agenda.add_all(std::as_bytes(std::span(batch)));
        } else {
            agenda.stage(std::as_bytes(std::span(batch)));
        }
        if (files.store().error_code() != kOk) return refuse();
        added += static_cast<int>(batch.size());
        batch.clear();
    };
    // The second reading writes: the events again, in the same order.
    ReadResult again;
    read_events(*source, *format, cut_allowed, again,
                [&](int line, const rappelette::AGE_Enregistrement& record, bool) {
                    if (failed) return;
                    ++seen;
                    warn_if_never_announced(c.msg, where(line), record.DATEEVENEMENT,
                                            record.UNIQUE.view());
                    if (already_there(record)) {
                        ++skipped;
                        return;
                    }
                    batch.push_back(record);
                    if (batch.size() == kImportBatch) flush(false);
                });
    flush(true);
    if (!failed && files.agenda().staged() > 0) {
        files.agenda().land();
        if (files.store().error_code() != kOk) refuse();
    }
    if (!failed && added > 0) {
        last = files.agenda().current_record();
        first = last - added + 1;
    }
    if (failed) return kRefused;
    if (seen != usable || again.problems.size() != read.problems.size()) {
        c.msg.warning(name +
                      " a changé pendant l'import : ce qu'il contient maintenant a été "
                      "importé ; vérifiez-le avec « lister »");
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
    summary += refused;
    c.msg.note(summary);
    return kSuccess;
}

int run_exporter(Context& c) {
    std::optional<std::filesystem::path> file;
    if (!c.line.positional.empty()) file = path_from_utf8(c.line.positional[0]);
    AgendaFiles files(c.folder);
    if (file) {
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
    const bool ics = *format == Format::Ics;
    auto event_of = [&](std::int32_t n, ExportEvent& e) {
        CodeMeaning m = meaning_of_code(files.age.UNIQUE.view());
        e.record = n;
        e.serial = files.age.DATEEVENEMENT;
        e.code = from_store_text(files.age.UNIQUE.view());
        e.text = from_store_text(files.age.COMMENTAIRE.view());
        e.recurrence = m.recurrence;
        e.important = m.important;
        e.advance = rappelette::LIRE_CODE(files.age.UNIQUE.view()).avant;
    };
    ExportEvent e;
    // The UID of identical events tells them apart by their rank among them: a first walk
    // finds which events have a twin, in bounded memory.
    std::optional<Occurrences> occurrences;
    if (ics) {
        occurrences.emplace(static_cast<std::size_t>(std::max(files.agenda().records(), 0)));
        if (!files.walk(rt::store::Order::Record, c.msg, [&](std::int32_t n) {
                event_of(n, e);
                occurrences->see(ics::identity_hash(e.serial, e.code, e.text));
                return true;
            })) {
            return kRefused;
        }
        occurrences->seal();
    }

    // The export is written as the agenda is walked, a piece at a time: into a temporary file
    // put in place of the target only once whole, or onto standard output.
    std::optional<AtomicFile> target;
    if (file) {
        target.emplace(*file);
        if (!target->error().empty()) {
            c.msg.error("l'export n'a pas pu être écrit : " + target->error());
            return kRefused;
        }
    }
    std::string piece;
    auto put = [&](bool last) {
        if (!last && piece.size() < (64u << 10)) return true;
        bool ok = target ? target->write(piece) : static_cast<bool>(c.out << piece);
        piece.clear();
        return ok;
    };
    const std::string stamp = ics ? utc_stamp() : std::string();
    if (ics) {
        piece += ics::calendar_head();
    } else {
        // Spreadsheets recognise UTF-8 by its byte-order mark; a pipe has no use for one.
        if (file) piece += "\xEF\xBB\xBF";
        piece += csv::header();
    }
    std::size_t written = 0, left_out = 0;
    bool read_all = files.walk(rt::store::Order::Record, c.msg, [&](std::int32_t n) {
        event_of(n, e);
        if (std::string why = ics ? ics::unwritable(e) : csv::unwritable(e); !why.empty()) {
            c.msg.error(record_name(n) + " : " + why);
            ++left_out;
            return true;
        }
        if (ics) {
            ics::append_event(piece, e, stamp,
                              occurrences->next(ics::identity_hash(e.serial, e.code, e.text)));
        } else {
            csv::append_event(piece, e);
        }
        ++written;
        return put(false);  // a failed write ends the walk
    });
    files.agenda().close();
    if (!read_all) return kRefused;
    if (ics) piece += ics::calendar_tail();
    put(true);
    if (target) {
        std::string why = target->commit();
        if (!why.empty()) {
            c.msg.error("l'export n'a pas pu être écrit : " + why);
            return kRefused;
        }
        c.msg.note(std::to_string(written) + " évènement(s) exporté(s) dans " + path_text(*file));
    }
    return left_out == 0 ? kSuccess : kRefused;
}

}  // namespace agenda
