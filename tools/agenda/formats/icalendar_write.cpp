// The agenda written as iCalendar: one VEVENT per event.

#include <cstdio>
#include <map>

#include "calendar/dates.h"
#include "icalendar.h"
#include "lines.h"
#include "text/user_text.h"

namespace agenda::ics {

namespace {

// The limit counts octets, not characters, and leaves out the CRLF; a continuation's leading blank
// counts towards it.
constexpr std::size_t kFoldOctets = 75;

// TEXT as RFC 5545 writes it; a line end (LF, CRLF or a lone CR) becomes \n.
std::string escape_text(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char ch = v[i];
        if (ch == '\r' || ch == '\n') {
            // Steps over the LF of a CRLF pair, so that the pair gives one \n and not two.
            if (ch == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
            out += "\\n";
            continue;
        }
        if (ch == '\\' || ch == ';' || ch == ',') out += '\\';
        out += ch;
    }
    return out;
}

// Appends one content line, broken before any sequence that would pass the limit, so a multi-byte
// character is not split. A line of 100 ASCII octets comes out as 75, then a blank and the other
// 25. The closing CRLF is added here, so callers pass the line without it.
void fold_line(std::string& out, std::string_view line) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = rt::text::utf8::sequence_length(line, i);
        // A byte that starts no valid sequence is copied alone; with n left at 0 the loop would
        // never advance.
        if (n == 0) n = 1;
        if (width + n > kFoldOctets) {
            out += "\r\n ";
            // The blank that marks a continuation already fills one octet, leaving 74 for content.
            width = 1;
        }
        out += line.substr(i, n);
        width += n;
        i += n;
    }
    out += "\r\n";
}

}  // namespace

// An empty result means the event can be written. The checks stop at the first problem: the
// serial, then the text, then the code.
std::string unwritable(const ExportEvent& e) {
    using namespace rappelette;
    if (e.serial < SERIE_MIN || e.serial > SERIE_MAX) {
        return "la série " + std::to_string(e.serial) +
               " n'est pas une date ; iCalendar ne peut pas l'écrire (l'export CSV le peut)";
    }
    // Line ends are escaped and tabs allowed; no other control character has a form there.
    for (const auto& [field, what] :
         {std::pair{&e.text, "le texte"}, std::pair{&e.code, "le code"}}) {
        std::string rest;
        for (char ch : *field) {
            if (ch != '\n' && ch != '\r' && ch != '\t') rest += ch;
        }
        if (std::string c = control_character_in(rest); !c.empty()) {
            return std::string(what) + " contient " + c +
                   ", qu'iCalendar ne peut pas écrire ; l'évènement n'est pas exporté (« modifier "
                   "» le corrige)";
        }
    }
    return {};
}

// Equal serial, code and text give equal hashes; recurrence, importance and notice are not mixed
// in. Without the closing byte, code "a" with text "b" would hash like code "ab" with no text.
// UIDs are built from this value, so a change to the mixing changes every exported UID.
std::uint64_t identity_hash(std::int32_t serial, std::string_view code, std::string_view text) {
    // FNV-1a over the three fields, each closed by a byte no UTF-8 text holds.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::string_view s) {
        for (char c : s) {
            // Through unsigned char, since a negative char would be sign-extended and flip the
            // high bits of h as well.
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        h ^= 0xFF;
        h *= 1099511628211ull;
    };
    mix(std::to_string(serial));
    mix(code);
    mix(text);
    return h;
}

// The first occurrence has no suffix and the second ends in "-2". The longest form takes 16 hex
// digits, a hyphen, 10 digits and the terminator, 28 of the 40 bytes.
std::string uid_for(std::uint64_t identity, std::uint32_t occurrence) {
    char buf[40];
    if (occurrence <= 1) {
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(identity));
    } else {
        std::snprintf(buf, sizeof buf, "%016llx-%u", static_cast<unsigned long long>(identity),
                      static_cast<unsigned>(occurrence));
    }
    return std::string(buf) + "@rappelette-agenda";
}

std::string_view calendar_head() {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Rappelette//rappelette-agenda//FR\r\n"
           "CALSCALE:GREGORIAN\r\n";
}

std::string_view calendar_tail() { return "END:VCALENDAR\r\n"; }

// Expects an event that unwritable() accepted, since the date is computed from the serial
// unchecked. dtstamp is copied as given, neither escaped nor folded.
void append_event(std::string& out, const ExportEvent& e, std::string_view dtstamp,
                  std::uint32_t occurrence) {
    using namespace rappelette;
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", static_cast<int>(ANNEE_DE(e.serial)),
                  static_cast<int>(MOIS_DE(e.serial)), static_cast<int>(JOUR_DE(e.serial)));
    out += "BEGIN:VEVENT\r\n";
    fold_line(out, "UID:" + uid_for(identity_hash(e.serial, e.code, e.text), occurrence));
    out += "DTSTAMP:";
    out += dtstamp;
    out += "\r\nDTSTART;VALUE=DATE:";
    out += date;
    out += "\r\n";
    switch (e.recurrence) {
        case Recurrence::Yearly:
            out += "RRULE:FREQ=YEARLY\r\n";
            break;
        case Recurrence::Monthly:
            out += "RRULE:FREQ=MONTHLY\r\n";
            break;
        case Recurrence::Weekly:
            out += "RRULE:FREQ=WEEKLY\r\n";
            break;
        // Without an RRULE the event stands on its own date only, so a code that is never
        // announced is still exported, as a single day.
        case Recurrence::Once:
        case Recurrence::Never:
            break;
    }
    fold_line(out, "SUMMARY:" + escape_text(e.text));
    if (e.important) out += "PRIORITY:1\r\n";
    fold_line(out, "X-RAPPELETTE-CODE:" + escape_text(e.code));
    // Days of notice as the alarm other calendar programs know.
    if (e.advance > 0) {
        // The minus sign puts the alarm before the start: a notice of 3 gives TRIGGER:-P3D.
        out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P" + std::to_string(e.advance) + "D\r\n";
        fold_line(out, "DESCRIPTION:" + escape_text(e.text));
        out += "END:VALARM\r\n";
    }
    out += "END:VEVENT\r\n";
}

WriteResult write(const std::vector<ExportEvent>& events, std::string_view dtstamp) {
    WriteResult w;
    w.text = calendar_head();
    // Counts the events already written under each identity. A new key starts at 0, so the
    // increment below gives 1 first, then 2 for a duplicate; even different events sharing a hash
    // get distinct UIDs. Refused events are skipped before they count.
    std::map<std::uint64_t, std::uint32_t> seen;
    for (const auto& e : events) {
        if (std::string why = unwritable(e); !why.empty()) {
            w.problems.push_back({e.record, why});
            continue;
        }
        append_event(w.text, e, dtstamp, ++seen[identity_hash(e.serial, e.code, e.text)]);
    }
    w.text += calendar_tail();
    return w;
}

}  // namespace agenda::ics
