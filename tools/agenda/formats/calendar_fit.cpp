#include "calendar_fit.h"

#include <algorithm>
#include <cstdio>

#include "lines.h"
#include "runtime/text/cp1252.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

namespace {

// A decomposed accent (a letter, then a combining mark, as some systems write "é") and the
// letter it makes; "" when the agenda has no such letter.
std::string_view composed(char base, std::uint32_t mark) {
    struct Pair {
        std::uint32_t mark;
        char base;
        std::string_view letter;
    };
    static constexpr Pair kPairs[] = {
        {0x300, 'A', "À"}, {0x300, 'a', "à"}, {0x300, 'E', "È"}, {0x300, 'e', "è"},
        {0x300, 'I', "Ì"}, {0x300, 'i', "ì"}, {0x300, 'O', "Ò"}, {0x300, 'o', "ò"},
        {0x300, 'U', "Ù"}, {0x300, 'u', "ù"}, {0x301, 'A', "Á"}, {0x301, 'a', "á"},
        {0x301, 'E', "É"}, {0x301, 'e', "é"}, {0x301, 'I', "Í"}, {0x301, 'i', "í"},
        {0x301, 'O', "Ó"}, {0x301, 'o', "ó"}, {0x301, 'U', "Ú"}, {0x301, 'u', "ú"},
        {0x301, 'Y', "Ý"}, {0x301, 'y', "ý"}, {0x302, 'A', "Â"}, {0x302, 'a', "â"},
        {0x302, 'E', "Ê"}, {0x302, 'e', "ê"}, {0x302, 'I', "Î"}, {0x302, 'i', "î"},
        {0x302, 'O', "Ô"}, {0x302, 'o', "ô"}, {0x302, 'U', "Û"}, {0x302, 'u', "û"},
        {0x303, 'A', "Ã"}, {0x303, 'a', "ã"}, {0x303, 'N', "Ñ"}, {0x303, 'n', "ñ"},
        {0x303, 'O', "Õ"}, {0x303, 'o', "õ"}, {0x308, 'A', "Ä"}, {0x308, 'a', "ä"},
        {0x308, 'E', "Ë"}, {0x308, 'e', "ë"}, {0x308, 'I', "Ï"}, {0x308, 'i', "ï"},
        {0x308, 'O', "Ö"}, {0x308, 'o', "ö"}, {0x308, 'U', "Ü"}, {0x308, 'u', "ü"},
        {0x308, 'Y', "Ÿ"}, {0x308, 'y', "ÿ"}, {0x327, 'C', "Ç"}, {0x327, 'c', "ç"},
        {0x30A, 'A', "Å"}, {0x30A, 'a', "å"}, {0x30C, 'S', "Š"}, {0x30C, 's', "š"},
        {0x30C, 'Z', "Ž"}, {0x30C, 'z', "ž"},
    };
    for (const Pair& p : kPairs) {
        if (p.mark == mark && p.base == base) return p.letter;
    }
    return {};
}

// What stands for a character Windows-1252 lacks: the nearest one it has, "" to drop it
// without a word (it shows nothing), or nullptr to drop it and say so.
const char* stand_in(std::uint32_t cp) {
    if ((cp >= 0x2000 && cp <= 0x200A) || cp == 0x205F || cp == 0x3000) return " ";
    if (cp == 0x202F) return "\xC2\xA0";  // the narrow no-break space French puts before « ; »
    if (cp == 0x2010 || cp == 0x2011 || cp == 0x2012 || cp == 0x2212) return "-";
    if (cp == 0x2015) return "\xE2\x80\x94";
    if ((cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF || cp == 0xFE0E ||
        cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0x300 && cp <= 0x36F)) {
        return "";  // joiners, emoji variation and skin tone, a mark with no letter to go on
    }
    return nullptr;
}

std::string code_point_name(std::uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0u) != 0x80u;
    return n;
}

}  // namespace

std::string time_words(int minutes) {
    const int h = minutes / 60, m = minutes % 60;
    char buf[16];
    if (m == 0) {
        std::snprintf(buf, sizeof buf, "%d h", h);
    } else {
        std::snprintf(buf, sizeof buf, "%d h %02d", h, m);
    }
    return buf;
}

std::string event_label(std::string_view text, std::int32_t serial) {
    std::string shown(text);
    for (char& ch : shown) {
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    }
    return "« " + printable(shown) + " » du " + format_date(serial);
}

FittedText fit_calendar_event(const ReadEvent& e) {
    FittedText fit;
    std::string& out = fit.text;
    std::vector<std::string> lost;  // the characters, each named once
    bool after_drop = false;        // a blank that follows a dropped character goes too
    const std::string_view in = e.text;
    // Most texts are plain ASCII on one line: nothing to look at character by character.
    const bool plain = std::all_of(in.begin(), in.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b >= 0x20 && b < 0x80;
    });
    if (plain) out = in;
    for (std::size_t i = plain ? in.size() : 0; i < in.size();) {
        std::size_t n = rt::text::utf8::sequence_length(in, i);
        if (n == 0) n = 1;  // not UTF-8: left for the store to refuse, naming it
        const std::string_view ch = in.substr(i, n);
        i += n;
        if (ch == "\r" && i < in.size() && in[i] == '\n') continue;  // CRLF: one blank
        if (ch == "\n" || ch == "\r" || ch == "\t") {
            if (!(after_drop && (out.empty() || out.back() == ' '))) out += ' ';
            continue;
        }
        if (ch == " " && after_drop && (out.empty() || out.back() == ' ')) {
            after_drop = false;
            continue;
        }
        after_drop = false;
        if (n == 1 || rt::text::from_utf8(ch)) {
            out += ch;
            continue;
        }
        std::size_t at = 0;
        const std::uint32_t cp = rt::text::utf8::decode(ch, at).value_or(0);
        if (!out.empty() && cp >= 0x300 && cp <= 0x36F) {
            if (std::string_view letter = composed(out.back(), cp); !letter.empty()) {
                out.pop_back();
                out += letter;
                continue;
            }
        }
        if (const char* s = stand_in(cp); s) {
            out += s;
            after_drop = *s == '\0';
            continue;
        }
        const std::string name = "« " + std::string(ch) + " » (" + code_point_name(cp) + ")";
        bool known = false;
        for (const auto& l : lost) known = known || l == name;
        if (!known) lost.push_back(name);
        after_drop = true;
    }
    if (!lost.empty()) {
        std::string chars;
        for (const auto& l : lost) chars += (chars.empty() ? "" : ", ") + l;
        fit.dropped.push_back(chars + (lost.size() > 1 ? ", caractères" : ", caractère") +
                              " que Windows-1252, le jeu de caractères de l'agenda, n'a pas");
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (e.minutes >= 0 && out.find_first_not_of(' ') != std::string::npos) {
        std::size_t start = out.find_first_not_of(' ');
        std::string timed = time_words(e.minutes) + " \xE2\x80\x94 " + out.substr(start);
        if (characters(timed) <= kTextLength) {
            out = std::move(timed);
        } else {
            fit.dropped.push_back("son heure (" + time_words(e.minutes) +
                                  " : avec elle, le texte dépasserait 120 caractères)");
        }
    }
    fit.dropped.insert(fit.dropped.end(), e.dropped.begin(), e.dropped.end());
    return fit;
}

}  // namespace agenda
