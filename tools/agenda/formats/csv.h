#pragma once
// The agenda as CSV, the way spreadsheets write it: fields separated by ';' (French ones), ',' or
// a tab, found from the first line; a first line of column names ("date;code;texte", or a
// spreadsheet's own "Jour;Répétition;Description") left out, UTF-8 with or without a
// byte-order mark, LF or CRLF line ends. (A UTF-16 file is turned into UTF-8 before it gets here.)
//
//   file   := [BOM] { line }
//   line   := blank | header | date SEP code SEP texte { SEP }     (trailing empty fields ignored)
//   SEP    := ';' | ',' | TAB                                       (one for the whole file)
//   field  := '"' { any but '"' | '""' } '"'  |  { any but SEP }    (unquoted: blanks trimmed)
//   date   := JJ/MM/AAAA | JJ/MM/AA | AAAA-MM-JJ | "serie:" N        (AA: 00-69 20xx, 70-99 19xx)

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "interchange.h"

namespace agenda::csv {

// Whether a file beginning with `head` is a spreadsheet's own file (.ods, .xlsx: a ZIP archive;
// .xls: a compound document) rather than text.
bool is_workbook(std::string_view head) noexcept;

// Reads `in` a line at a time into `result` (whose on_event may take the events as they come).
void read(std::istream& in, ReadResult& result);
// The same for a file held whole.
ReadResult read(std::string_view content);

// Header and one line per event, CRLF line ends, no byte-order mark. An event whose code or text
// holds a control character (a line end would split its line, and the import refuses them all)
// is left out and added to `problems` (line = record number), when given.
std::string write(const std::vector<ExportEvent>& events, std::vector<Problem>* problems = nullptr);

// The same a piece at a time, for an export of any size: the header line, then each event that
// unwritable() lets through, appended to `out`.
std::string_view header();
std::string unwritable(const ExportEvent& e);  // why it cannot be written; "" when it can
void append_event(std::string& out, const ExportEvent& e);

// The date column for a serial: JJ/MM/AAAA, or serie:N for a serial that is no date.
std::string date_field(std::int32_t serial);

}  // namespace agenda::csv
