#include "csv.h"

#include <algorithm>
#include <sstream>

#include "calendar/dates.h"
#include "calendar/preavis.h"
#include "formats/alarm.h"
#include "lines.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda::csv {

namespace {

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The separator as messages name it.
std::string separator_name(char sep) {
    return sep == '\t' ? "des tabulations" : std::string("« ") + sep + " »";
}

// Splits one line into fields at `sep`; false with `why` on a misplaced or unclosed quote.
bool split_fields(std::string_view line, char sep, std::vector<std::string>& fields,
                  std::string& why) {
    fields.clear();
    auto blank = [sep](char ch) { return ch != sep && (ch == ' ' || ch == '\t'); };
    std::size_t i = 0;
    while (true) {
        std::size_t j = i;
        while (j < line.size() && blank(line[j])) ++j;
        if (j < line.size() && line[j] == '"') {
            std::string value;
            ++j;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        value += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += line[j++];
            }
            if (!closed) {
                why =
                    "un guillemet ouvert n'est pas refermé (un texte entre guillemets tient "
                    "sur une ligne)";
                return false;
            }
            while (j < line.size() && blank(line[j])) ++j;
            if (j < line.size() && line[j] != sep) {
                why =
                    "du texte suit un guillemet fermant (doublez les guillemets à l'intérieur "
                    "d'un texte : \"\" ; les champs sont séparés par " +
                    separator_name(sep) + ")";
                return false;
            }
            fields.push_back(std::move(value));
            i = j;
        } else {
            std::size_t end = line.find(sep, i);
            std::string_view raw = line.substr(i, end == std::string_view::npos ? end : end - i);
            fields.emplace_back(trim_blanks(raw));
            i = end == std::string_view::npos ? line.size() : end;
        }
        if (i >= line.size()) return true;
        ++i;  // the separator
        if (i == line.size()) {
            fields.emplace_back();
            return true;
        }
    }
}

bool all_blank(const std::vector<std::string>& fields) {
    for (const auto& f : fields) {
        if (!f.empty()) return false;
    }
    return true;
}

bool is_header(const std::vector<std::string>& fields) {
    if (fields.empty()) return false;
    std::string first;
    for (char ch : fields[0]) first += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
    return first == "date";
}

// A column name: words, without a digit (a date has some) or a colon (serie:N has one).
bool is_column_name(std::string_view f) {
    if (f.empty()) return false;
    for (char ch : f) {
        if ((ch >= '0' && ch <= '9') || ch == ':' || ch == '"') return false;
    }
    return true;
}

// A first line of column names that is not ours: its first field a name, and every other field
// that is not empty a name too ("Jour;Répétition;Description").
bool is_other_header(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || !is_column_name(fields[0])) return false;
    for (const auto& f : fields) {
        if (!f.empty() && !is_column_name(f)) return false;
    }
    return true;
}

// The header the export writes, which needs no word when read back.
bool is_our_header(const std::vector<std::string>& fields) {
    if (fields.size() == 4) {
        std::string last;
        for (char ch : fields[3])
            last += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
        return last == "avant" && is_our_header({fields[0], fields[1], fields[2]});
    }
    if (fields.size() != 3) return false;
    std::string all;
    for (const auto& f : fields) {
        for (char ch : f) all += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
        all += ';';
    }
    return all == "date;code;texte;";
}

Parsed<std::int32_t> parse_date_field(std::string_view field);

// The separator of a file, from its first line that is not blank: the one that splits it into at
// least three fields of which the first is "date" (a header) or a date. Spreadsheets write ';'
// where the decimal mark is a comma (France), ',' elsewhere, and a tab for "Unicode text".
char separator_of(std::string_view first_line) {
    std::vector<std::string> fields;
    std::string why;
    for (char sep : {';', '\t', ','}) {
        if (!split_fields(first_line, sep, fields, why) || fields.size() < 3) continue;
        if (is_header(fields) || is_other_header(fields) || parse_date_field(fields[0])) {
            return sep;
        }
    }
    return ';';
}

Parsed<std::int32_t> parse_date_field(std::string_view field) {
    std::string_view f = trim_blanks(field);
    if (f.size() > 6 && (f.substr(0, 6) == "serie:" || f.substr(0, 6) == "SERIE:")) {
        auto n = parse_integer(f.substr(6));
        if (!n) return Parsed<std::int32_t>::fail("série : " + n.error);
        return n;
    }
    return parse_spreadsheet_date(f);
}

// Whether a spreadsheet would take a cell for a formula: it begins with = + or @, or with a
// minus that a blank does not follow. Leading apostrophes are looked past, so that a text that
// already begins with one keeps it through the guard below.
bool evaluated_by_spreadsheets(std::string_view f) {
    while (!f.empty() && f.front() == '\'') f.remove_prefix(1);
    if (f.empty()) return false;
    if (f.front() == '=' || f.front() == '+' || f.front() == '@') return true;
    return f.front() == '-' && f.size() > 1 && f[1] != ' ' && f[1] != '\t';
}

// Such a cell is written with a leading apostrophe, which spreadsheets show as text and our
// import takes off again.
std::string guarded(std::string_view f) {
    return evaluated_by_spreadsheets(f) ? "'" + std::string(f) : std::string(f);
}

std::string unguarded(std::string f) {
    if (f.size() > 1 && f.front() == '\'' &&
        evaluated_by_spreadsheets(std::string_view(f).substr(1))) {
        f.erase(0, 1);
    }
    return f;
}

bool needs_quotes(std::string_view f) {
    if (f.empty()) return false;
    if (f.front() == ' ' || f.back() == ' ' || f.front() == '\t' || f.back() == '\t') return true;
    return f.find_first_of(";\"") != std::string_view::npos;
}

void append_field(std::string& out, std::string_view f) {
    if (!needs_quotes(f)) {
        out += f;
        return;
    }
    out += '"';
    for (char ch : f) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

}  // namespace

bool is_workbook(std::string_view head) noexcept {
    return head.starts_with("PK\x03\x04") || head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

void read(std::istream& in, ReadResult& result) {
    LineReader lines(in);
    if (!lines.start(result)) return;
    if (is_workbook(lines.head())) {
        add_problem(result, 0,
                    "c'est un classeur : enregistrez-le en CSV (LibreOffice Calc : « Enregistrer "
                    "sous », type « Texte CSV » ; Excel : « CSV (séparateur : point-virgule) »)");
        result.stopped = true;
        return;
    }
    bool seen_row = false;
    std::vector<std::string> fields;
    // The separator comes from the first line that is not blank (blank ones before it split
    // alike whatever it is).
    char sep = 0;
    for (TextLine line{}; lines.next(line);) {
        if (!sep && !trim_blanks(line.text).empty()) sep = separator_of(line.text);
        if (std::string fault = line_fault(line); !fault.empty()) {
            if (!add_problem(result, line.number, fault)) break;
            continue;
        }
        std::string why;
        if (!split_fields(line.text, sep, fields, why)) {
            if (!add_problem(result, line.number, why)) break;
            continue;
        }
        if (all_blank(fields)) continue;
        bool first_row = !seen_row;
        seen_row = true;
        if (first_row && (is_header(fields) || is_other_header(fields))) {
            if (!is_our_header(fields)) {
                std::string shown(line.text);
                std::replace(shown.begin(), shown.end(), '\t', ' ');
                add_note(result, line.number,
                         "« " + printable(shown, 60) +
                             " » est une ligne d'en-tête (des noms de colonnes) : elle est "
                             "laissée de côté");
            }
            continue;
        }
        while (fields.size() > 3 && fields.back().empty()) fields.pop_back();
        // A fourth column gives days of notice; anything else there is a text split apart.
        std::optional<int> advance;
        if (fields.size() == 4) advance = csv_advance_field(fields[3]);
        if (advance) fields.pop_back();
        if (fields.size() != 3) {
            std::string msg =
                std::to_string(fields.size()) + (fields.size() < 2 ? " champ" : " champs") +
                " au lieu de 3 (date, code et texte, séparés par " + separator_name(sep) + ")";
            if (fields.size() > 3) {
                msg += " ; mettez entre guillemets un texte qui contient " +
                       std::string(sep == '\t' ? "une tabulation" : separator_name(sep));
            }
            if (!add_problem(result, line.number, msg)) break;
            continue;
        }
        auto serial = parse_date_field(fields[0]);
        if (!serial) {
            if (!add_problem(result, line.number, serial.error)) break;
            continue;
        }
        add_event(result, {line.number,
                           *serial,
                           unguarded(fields[1]),
                           unguarded(fields[2]),
                           -1,
                           {},
                           advance ? *advance : -1});
    }
    if (lines.failed()) add_problem(result, 0, "la lecture du fichier a échoué avant sa fin");
}

ReadResult read(std::string_view content) {
    ReadResult result;
    std::istringstream in{std::string(content)};
    read(in, result);
    return result;
}

std::string date_field(std::int32_t serial) {
    using namespace rappelette;
    if (serial < SERIE_MIN || serial > SERIE_MAX) return "serie:" + std::to_string(serial);
    return format_date(serial);
}

// Why an event cannot be written as a CSV line that reads back the same; "" when it can.
std::string unwritable(const ExportEvent& e) {
    for (const auto& [field, what] :
         {std::pair{&e.text, "le texte"}, std::pair{&e.code, "le code"}}) {
        if (std::string c = control_character_in(*field); !c.empty()) {
            return std::string(what) + " contient " + c +
                   " ; le CSV ne peut pas le garder, l'évènement n'est pas exporté (« modifier » "
                   "le corrige ; l'export iCalendar garde les sauts de ligne)";
        }
    }
    return {};
}

std::string_view header() { return "date;code;texte\r\n"; }

void append_event(std::string& out, const ExportEvent& e) {
    out += date_field(e.serial);
    out += ';';
    // Days of notice go in the fourth column, the code keeps its rule alone: a spreadsheet
    // shows them apart.
    append_field(out, guarded(e.advance > 0 ? rappelette::CODE_SANS_PREAVIS(e.code) : e.code));
    out += ';';
    append_field(out, guarded(e.text));
    if (e.advance > 0) {
        out += ';';
        out += std::to_string(e.advance);
    }
    out += "\r\n";
}

std::string write(const std::vector<ExportEvent>& events, std::vector<Problem>* problems) {
    std::string out(header());
    for (const auto& e : events) {
        if (std::string why = unwritable(e); !why.empty()) {
            if (problems) problems->push_back({e.record, why});
            continue;
        }
        append_event(out, e);
    }
    return out;
}

}  // namespace agenda::csv
