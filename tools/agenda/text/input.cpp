/*
 * Turns typed text into dates, whole numbers, durations and instants, and turns such values back
 * into French text. Each parser returns a Parsed holding either the value or a message that quotes
 * the input through printable, so raw control bytes do not reach the message. The parsers keep no
 * state: they walk the text with a local position and want all of it used up. Numbers are built in
 * 64 bits where they could pass the 32-bit limit, and are narrowed only after a check against
 * kMaxLong.
 */
#include "input.h"

#include <array>
#include <cstdio>
#include <limits>

#include "calendar/dates.h"
#include "formats/lines.h"
#include "runtime/system/clock.h"

namespace agenda {

namespace {

// Held in 64 bits so that kMaxLong + 1 and the sums compared with it cannot overflow.
constexpr std::int64_t kMaxLong = std::numeric_limits<std::int32_t>::max();

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A plain range test takes any char, including the negative values UTF-8 bytes may have, which
// std::isdigit must not be given.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Hours, minutes and seconds of a duration, without the days.
std::string hours_minutes_seconds(std::int64_t hundredths) {
    // 9025 hundredths give no hours, 1 minute with 3025 left, then 30 seconds and 25 hundredths:
    // "1 min 30,25 s".
    std::int64_t h = hundredths / 360'000;
    std::int64_t rest = hundredths % 360'000;
    std::int64_t m = rest / 6'000;
    rest %= 6'000;
    std::int64_t sec = rest / 100;
    std::int64_t cent = rest % 100;
    std::string out;
    auto part = [&](const std::string& p) {
        if (!out.empty()) out += ' ';
        out += p;
    };
    // Parts that are zero are left out, so a duration of zero gives an empty string;
    // format_duration relies on this for a whole number of days.
    if (h) part(std::to_string(h) + " h");
    if (m) part(std::to_string(m) + " min");
    if (sec || cent) {
        std::string p = std::to_string(sec);
        // A single digit needs its zero: 5 hundredths are ",05", where ",5" would read as fifty.
        if (cent) p += (cent < 10 ? ",0" : ",") + std::to_string(cent);
        part(p + " s");
    }
    return out;
}

// RAP:RAPPELS is a LONG of hundredths: about 248 days at most.
std::string too_long_a_duration() {
    // The limit is written by format_duration itself: "5965 h 13 min 56,47 s, soit 248 jours 13 h
    // 13 min 56,47 s".
    return "elle dépasse " + format_duration(static_cast<std::int32_t>(kMaxLong)) +
           ", le plus long intervalle que RAPPELS puisse garder (2 147 483 647 centièmes de "
           "seconde)";
}

// Reads 1..max_digits digits at `pos`; false when there are none or too many.
bool read_number(std::string_view s, std::size_t& pos, std::size_t max_digits, int& out) {
    // On failure pos may already have moved past some digits, while out is left untouched. Callers
    // here ask for at most 4 digits, so the int cannot overflow.
    std::size_t start = pos;
    int v = 0;
    while (pos < s.size() && is_digit(s[pos])) {
        if (pos - start == max_digits) return false;
        v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    out = v;
    return true;
}

// H:MM or H:MM:SS, as a clock writes a duration (01:30 is an hour and a half).
template <class Refuse>
Parsed<std::int32_t> parse_clock_duration(std::string_view s, Refuse refuse) {
    std::size_t pos = 0;
    int hours = 0;
    if (!read_number(s, pos, 4, hours)) return refuse("écrivez-la HH:MM ou HH:MM:SS, comme 01:30");
    // Hours may go up to 9999 and are not held to a day's 24. That is more than 32 bits can carry,
    // so the sum is made in 64 bits and checked at the end. 01:30 gives 360000 + 30 * 6000 =
    // 540000.
    std::int64_t total = std::int64_t{hours} * 360'000;
    for (std::int64_t weight : {6'000, 100}) {
        // Minutes are required and seconds optional, so the text may end only before the turn of
        // weight 100. On the first turn there is a character to read: the caller has found a ':'
        // and the hours cannot have run past it.
        if (pos == s.size() && weight == 100) break;
        int part = 0;
        std::size_t start = ++pos;
        // start is one past the separator, which is checked at start - 1. Exactly two digits are
        // wanted, so 1:5 is refused instead of being read as five or fifty minutes.
        if (s[start - 1] != ':' || !read_number(s, pos, 2, part) || pos - start != 2 || part > 59) {
            return refuse(
                "écrivez-la HH:MM ou HH:MM:SS, minutes et secondes en deux chiffres "
                "de 00 à 59");
        }
        total += part * weight;
    }
    if (pos != s.size()) return refuse("écrivez-la HH:MM ou HH:MM:SS, comme 01:30");
    if (total > kMaxLong) return refuse(too_long_a_duration());
    return Parsed<std::int32_t>::ok(static_cast<std::int32_t>(total));
}

}  // namespace

std::string printable(std::string_view text, std::size_t max) {
    std::string out;
    std::size_t chars = 0;
    // max counts characters, not bytes, and the ellipsis is added only when text remains: exactly
    // max characters come out whole.
    for (std::size_t i = 0; i < text.size();) {
        if (chars == max) {
            out += "…";
            break;
        }
        std::size_t n = rt::text::utf8::sequence_length(text, i);
        auto b = static_cast<unsigned char>(text[i]);
        if (n == 0 || (n == 1 && (b < 0x20 || b == 0x7F))) {
            out += '?';
            // A length of 0 marks a byte that starts no valid sequence. Stepping over that one
            // byte keeps the loop moving and lets the text after it be read.
            i += n == 0 ? 1 : n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
        ++chars;
    }
    return out;
}

Parsed<std::int32_t> parse_date(std::string_view text) {
    using R = Parsed<std::int32_t>;
    std::string_view s = trim(text);
    int a = 0, b = 0, c = 0;
    int year = 0, month = 0, day = 0;
    std::size_t pos = 0;
    bool shaped = false;
    // The length of the first number and the separator after it choose the form: four digits and
    // '-' put the year first, one or two digits and '/' the day.
    if (read_number(s, pos, 4, a)) {
        if (pos == 4 && pos < s.size() && s[pos] == '-') {
            ++pos;
            if (read_number(s, pos, 2, b) && pos < s.size() && s[pos] == '-') {
                ++pos;
                // shaped becomes true only when the text ends with the last number, so 2024-03-05x
                // is refused.
                shaped = read_number(s, pos, 2, c) && pos == s.size();
                year = a, month = b, day = c;
            }
        } else if (pos <= 2 && pos < s.size() && s[pos] == '/') {
            ++pos;
            std::size_t month_start = pos;
            if (read_number(s, pos, 2, b) && pos - month_start <= 2 && pos < s.size() &&
                s[pos] == '/') {
                ++pos;
                std::size_t year_start = pos;
                // The year needs all four digits here, so 05/03/24 is not taken for the year 24;
                // parse_spreadsheet_date handles that form.
                shaped = read_number(s, pos, 4, c) && pos == s.size() && pos - year_start == 4;
                day = a, month = b, year = c;
            }
        }
    }
    if (!shaped) {
        return R::fail("« " + printable(text) +
                       " » n'est pas une date : écrivez-la JJ/MM/AAAA ou AAAA-MM-JJ");
    }
    if (year < 1801 || year > 9999) {
        return R::fail("« " + printable(text) +
                       " » : l'année doit être comprise entre 1801 et 9999");
    }
    // A serial of 0 stands for a date that is not in the calendar, so it must be caught before it
    // is returned as a value.
    rappelette::LONG serial = rappelette::SERIE_DE_DATE(year, month, day);
    if (serial == 0) return R::fail("« " + printable(text) + " » : cette date n'existe pas");
    return R::ok(serial);
}

Parsed<std::int32_t> parse_spreadsheet_date(std::string_view text) {
    using R = Parsed<std::int32_t>;
    const std::string_view s = trim(text);
    std::size_t pos = 0, start = 0;
    int day = 0, month = 0, year = 0;
    // Each pos++ steps over the slash it has just compared, and the chain stops at the first part
    // that does not fit.
    const bool day_month = read_number(s, pos, 2, day) && pos < s.size() && s[pos++] == '/' &&
                           read_number(s, pos, 2, month) && pos < s.size() && s[pos++] == '/';
    start = pos;
    // Other shapes, the year-first one among them, go to parse_date, which reads them or words the
    // refusal. A four-digit year goes there too, for its range check.
    if (!day_month || !read_number(s, pos, 4, year) || pos != s.size()) return parse_date(text);
    const std::size_t digits = pos - start;
    if (digits == 4) return parse_date(text);
    if (digits != 2) {
        return R::fail("« " + printable(text) +
                       " » : l'année doit avoir 4 chiffres (ou 2 : de 00 à 69 pour 2000 à 2069, "
                       "de 70 à 99 pour 1970 à 1999)");
    }
    // 69 becomes 2069 and 70 becomes 1970. The result lies between 1970 and 2069, so the range
    // test of parse_date is not needed.
    year += year < kTwoDigitPivot ? 2000 : 1900;
    rappelette::LONG serial = rappelette::SERIE_DE_DATE(year, month, day);
    if (serial == 0) return R::fail("« " + printable(text) + " » : cette date n'existe pas");
    return R::ok(serial);
}

Parsed<std::int32_t> parse_integer(std::string_view text) {
    using R = Parsed<std::int32_t>;
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return R::fail("« " + printable(text) + " » n'est pas un nombre entier");
    std::int64_t v = 0;
    for (char ch : s) {
        if (!is_digit(ch)) return R::fail("« " + printable(text) + " » n'est pas un nombre entier");
        v = v * 10 + (ch - '0');
        // The check allows one more than kMaxLong because -2147483648 is valid. Stopping here
        // keeps v small enough that the next multiplication by ten cannot overflow, however many
        // digits follow.
        if (v > kMaxLong + 1) {
            return R::fail("« " + printable(text) + " » est trop grand (limite : 2147483647)");
        }
    }
    if (negative) v = -v;
    // Without a minus sign, 2147483648 passes the loop and is refused here.
    if (v > kMaxLong) {
        return R::fail("« " + printable(text) + " » est trop grand (limite : 2147483647)");
    }
    return R::ok(static_cast<std::int32_t>(v));
}

Parsed<std::int32_t> parse_record_number(std::string_view text) {
    using R = Parsed<std::int32_t>;
    auto n = parse_integer(text);
    // The message of parse_integer is replaced, so text, zero, negative and oversized numbers get
    // the same answer about record numbers.
    if (!n || *n < 1) {
        return R::fail("« " + printable(text) +
                       " » n'est pas un numéro d'enregistrement (un nombre à partir de 1, "
                       "comme « lister » les affiche)");
    }
    return n;
}

Parsed<std::int32_t> parse_duration(std::string_view text) {
    using R = Parsed<std::int32_t>;
    auto refuse = [&](std::string_view why) {
        return R::fail("« " + printable(text) + " » n'est pas une durée : " + std::string(why));
    };
    std::string s;
    for (char ch : text) {
        // Blanks are dropped everywhere, not just at the ends, so "1 h 30 min" is read as 1h30min.
        if (ch == ' ' || ch == '\t') continue;
        s += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    if (s.empty()) return refuse("elle est vide");
    if (s.find(':') != std::string::npos) return parse_clock_duration(s, refuse);
    // Units in the order they must come, with their weight in hundredths.
    struct Unit {
        std::string_view name;
        std::int64_t weight;
    };
    // The index in this table is also the rank of the unit: next_unit is compared with it, so the
    // entries must stay from largest to smallest.
    static constexpr std::array<Unit, 4> units{
        {{"j", 8'640'000}, {"h", 360'000}, {"m", 6'000}, {"s", 100}}};
    std::int64_t total = 0;
    std::size_t next_unit = 0;  // units before this one are used up
    std::size_t pos = 0;
    bool any = false;
    while (pos < s.size()) {
        std::size_t start = pos;
        std::int64_t n = 0;
        while (pos < s.size() && is_digit(s[pos])) {
            n = n * 10 + (s[pos] - '0');
            // Checked at each digit, so n times the weight of a day stays well within 64 bits.
            if (n > kMaxLong) return refuse(too_long_a_duration());
            ++pos;
        }
        if (pos == start) return refuse("écrivez par exemple 1h30, 45m, 90s, 2j, 1,5h, 01:30 ou 0");
        // A decimal part, 1,5h or 1.5h: the last part of the duration, and with its unit.
        std::string_view fraction;
        if (pos < s.size() && (s[pos] == ',' || s[pos] == '.')) {
            std::size_t f = ++pos;
            while (pos < s.size() && is_digit(s[pos])) ++pos;
            fraction = std::string_view(s).substr(f, pos - f);
            // Nine digits at most keep digits times the weight of a day, below, within 64 bits.
            if (fraction.empty() || fraction.size() > 9) {
                return refuse("écrivez une durée décimale comme 1,5h");
            }
        }
        std::size_t unit = units.size();
        if (pos == s.size()) {
            // A bare number: zero alone, or the unit after the previous one (1h30, 1m30).
            if (!any) {
                if (n == 0 && fraction.empty()) return R::ok(0);
                // "1,5" is most likely an hour and a half; "90" ninety minutes.
                return refuse("précisez l'unité (j, h, m ou s), par exemple " + std::to_string(n) +
                              (fraction.empty() ? "m" : "," + std::string(fraction) + "h"));
            }
            if (!fraction.empty()) return refuse("précisez l'unité de la partie décimale");
            // In 1h30 the hours leave next_unit at 2, so 30 counts as minutes. After seconds it
            // equals units.size(), and no unit is left.
            unit = next_unit;
            if (unit == units.size()) return refuse("rien ne peut suivre les secondes");
        } else {
            std::string_view rest = std::string_view(s).substr(pos);
            // "min" must be tried before "m", which would match its first letter and leave "in" to
            // be refused as the next part.
            if (rest.starts_with("min")) {
                unit = 2;
                pos += 3;
            } else {
                for (std::size_t u = 0; u < units.size(); ++u) {
                    if (rest.starts_with(units[u].name)) {
                        unit = u;
                        pos += units[u].name.size();
                        break;
                    }
                }
            }
            if (unit == units.size()) return refuse("les unités sont j, h, m (ou min) et s");
            // next_unit is one past the last unit used, so this refuses a repeated unit (1h2h) as
            // well as a wrong order (30m1h).
            if (unit < next_unit) {
                return refuse("donnez les jours, puis les heures, les minutes et les secondes");
            }
            if (!fraction.empty() && pos != s.size()) {
                return refuse("une partie décimale ne va qu'à la dernière unité (1,5h, ou 1h30)");
            }
        }
        total += n * units[unit].weight;
        if (!fraction.empty()) {
            std::int64_t scale = 1, digits = 0;
            for (char ch : fraction) {
                digits = digits * 10 + (ch - '0');
                scale *= 10;
            }
            // Rounded to the hundredth, the field's unit.
            total += (digits * units[unit].weight + scale / 2) / scale;
        }
        // Checked after each part, so total starts every turn within the 32-bit limit and the next
        // addition cannot overflow.
        if (total > kMaxLong) return refuse(too_long_a_duration());
        next_unit = unit + 1;
        any = true;
    }
    return R::ok(static_cast<std::int32_t>(total));
}

Parsed<rt::system::LocalTime> parse_clock(std::string_view text) {
    // The journal's own reading, so that du-jour stands on the day the reminder would.
    if (auto t = rt::system::parse_local_time(text)) {
        return Parsed<rt::system::LocalTime>::ok(*t);
    }
    return Parsed<rt::system::LocalTime>::fail(
        "RAPPELETTE_HORLOGE « " + printable(text) +
        " » n'est pas un instant de la forme AAAA-MM-JJTHH:MM:SS (ou AAAA-MM-JJ HH:MM:SS, "
        "avec ou sans centièmes .cc) qui existe");
}

std::string format_date(std::int32_t serial) {
    using namespace rappelette;
    // A serial outside the range is shown as a number, since it has no day, month or year to take
    // apart.
    if (serial < SERIE_MIN || serial > SERIE_MAX) return "série " + std::to_string(serial);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", static_cast<int>(JOUR_DE(serial)),
                  static_cast<int>(MOIS_DE(serial)), static_cast<int>(ANNEE_DE(serial)));
    return buf;
}

std::string hundredths_text(std::int32_t hundredths) {
    const bool one = hundredths >= -1 && hundredths <= 1;
    return std::to_string(hundredths) + (one ? " centième de seconde" : " centièmes de seconde");
}

std::string format_duration(std::int32_t hundredths) {
    if (hundredths <= 0) return "0";
    std::string out = hours_minutes_seconds(hundredths);
    constexpr std::int64_t kDay = 24 * 360'000;
    // The first text counts all the hours; from 24 h on, the days are added. 18360000 hundredths
    // give "51 h, soit 2 jours 3 h", and exactly two days give "48 h, soit 2 jours" with nothing
    // after.
    if (hundredths >= kDay) {
        std::int64_t days = hundredths / kDay;
        std::string rest = hours_minutes_seconds(hundredths % kDay);
        out += ", soit " + std::to_string(days) + (days > 1 ? " jours" : " jour") +
               (rest.empty() ? "" : " " + rest);
    }
    return out;
}

}  // namespace agenda
