/*
 * Converts text both ways between UTF-8 and the store's Windows-1252, and words each refusal in
 * French. Text meant for the store passes through to_store_text first; the code and the event text
 * then apply their own limits to its result, so lengths are counted in converted bytes, one per
 * character. On the way to the screen, store bytes are turned into UTF-8 before control characters
 * are replaced by visible escapes.
 */
#include "user_text.h"

#include <cstdio>

#include "formats/lines.h"
#include "input.h"
#include "reminder_rules.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"

namespace agenda {

namespace {

// Pads to at least four hex digits and lets longer values grow: 0x9 gives U+0009, 0x1F600 gives
// U+1F600.
std::string code_point_name(std::uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// The character that starts at `offset`, with its code point, for a message.
std::string describe_culprit(std::string_view utf8, std::size_t offset) {
    std::size_t n = rt::text::utf8::sequence_length(utf8, offset);
    auto b = static_cast<unsigned char>(utf8[offset]);
    if (n == 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(b));
        // The position is counted in bytes from 1, not in characters.
        return "l'octet " + std::string(hex) + " (position " + std::to_string(offset + 1) +
               ") n'est pas de l'UTF-8 valide";
    }
    // The lead byte keeps only its payload bits, then each following byte adds six. For « → », E2
    // 86 92: 0x2, then 0x86, then 0x2192.
    std::uint32_t cp = n == 1 ? b : b & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = 1; k < n; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[offset + k]) & 0x3Fu);
    }
    return "le caractère « " + printable(utf8.substr(offset, n), 1) + " » (" + code_point_name(cp) +
           ") n'a pas d'équivalent en Windows-1252, le jeu de caractères de l'agenda";
}

// Takes a Windows-1252 byte, not a code point: most of 80-9F is printable there (0x80 is « € »),
// so just the five undefined bytes of that range count as controls.
bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

std::string control_name(std::uint32_t cp) {
    return cp == '\t'   ? "une tabulation (U+0009)"
           : cp == '\n' ? "un saut de ligne (U+000A)"
           : cp == '\r' ? "un retour chariot (U+000D)"
           : cp == 0x1B ? "un caractère d'échappement (U+001B)"
                        : "un caractère de contrôle (" + code_point_name(cp) + ")";
}

// The code point of the control character at `i` (one byte, or C2 80-9F), and its length.
std::size_t control_at(std::string_view utf8, std::size_t i, std::uint32_t& cp) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x20 || b == 0x7F) {
        cp = b;
        return 1;
    }
    // In UTF-8 a C1 control is C2 followed by a byte equal to its code point: C2 85 is U+0085. C2
    // A0, the no-break space, falls outside the range. The size test keeps a C2 at the very end
    // from reading past the text.
    if (b == 0xC2 && i + 1 < utf8.size()) {
        auto n = static_cast<unsigned char>(utf8[i + 1]);
        if (n >= 0x80 && n <= 0x9F) {
            cp = n;
            return 2;
        }
    }
    return 0;
}

}  // namespace

Parsed<std::string> to_store_text(std::string_view utf8) {
    using R = Parsed<std::string>;
    std::size_t bad = 0;
    auto converted = rt::text::from_utf8(utf8, &bad);
    if (!converted) {
        // describe_culprit reads the byte at this offset, so it must lie inside the text.
        if (bad >= utf8.size()) bad = utf8.empty() ? 0 : utf8.size() - 1;
        if (utf8.empty()) return R::fail("texte illisible");
        return R::fail(describe_culprit(utf8, bad));
    }
    for (char ch : *converted) {
        auto c = static_cast<unsigned char>(ch);
        if (is_control(c)) {
            std::string what = c == '\t' ? "une tabulation"
                               : c == '\n' || c == '\r'
                                   ? "un saut de ligne"
                                   : "un caractère de contrôle (" + code_point_name(c) + ")";
            return R::fail("le texte contient " + what +
                           " ; un évènement tient sur une seule ligne");
        }
    }
    return R::ok(std::move(*converted));
}

Parsed<std::string> store_code(std::string_view utf8) {
    using R = Parsed<std::string>;
    auto t = to_store_text(utf8);
    if (!t) return R::fail("code « " + printable(utf8) + " » : " + t.error);
    // Trailing blanks go before the length is measured, so a padded code is not refused for its
    // padding.
    std::string_view kept = rt::text::trim_right(*t);
    if (kept.size() > kCodeLength) {
        return R::fail("le code « " + printable(utf8) + " » a " + std::to_string(kept.size()) +
                       " caractères ; il en a 8 au plus (" + std::string(kCodeList) + ")");
    }
    return R::ok(std::string(kept));
}

Parsed<std::string> store_comment(std::string_view utf8, bool cut, bool* was_cut) {
    using R = Parsed<std::string>;
    // Cleared before any return, so the caller reads false after a refusal too.
    if (was_cut) *was_cut = false;
    auto t = to_store_text(utf8);
    if (!t) return R::fail(t.error);
    std::string kept(rt::text::trim_right(*t));
    if (kept.find_first_not_of(' ') == std::string::npos) {
        return R::fail("le texte est vide ; Rappelette afficherait une fenêtre sans rien à lire");
    }
    if (kept.size() > kTextLength) {
        if (!cut) {
            return R::fail("le texte a " + std::to_string(kept.size()) +
                           " caractères ; l'agenda en garde 120 au plus (--couper le coupe à 120)");
        }
        // One byte is one character here, so the cut cannot split an accented letter as it could
        // in UTF-8.
        kept.resize(kTextLength);
        if (was_cut) *was_cut = true;
    }
    return R::ok(std::move(kept));
}

std::string from_store_text(std::string_view cp1252) {
    return rt::text::to_utf8(rt::text::trim_right(cp1252));
}

std::string control_character_in(std::string_view utf8) {
    // Stepping one byte at a time is enough: in valid UTF-8, C2 is never a continuation byte, so
    // no match can start inside another character.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        std::uint32_t cp = 0;
        if (control_at(utf8, i, cp) != 0) return control_name(cp);
    }
    return {};
}

std::string for_terminal(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = 0;
        // Tested before the sequence length: control characters are valid UTF-8 and would
        // otherwise be copied through unchanged.
        if (std::size_t n = control_at(utf8, i, cp); n != 0) {
            char buf[8];
            if (cp == '\n') {
                out += "\\n";
            } else if (cp == '\r') {
                out += "\\r";
            } else if (cp == '\t') {
                out += "\\t";
            } else {
                std::snprintf(buf, sizeof buf, cp < 0x80 ? "\\x%02X" : "\\u%04X",
                              static_cast<unsigned>(cp));
                out += buf;
            }
            i += n;
            continue;
        }
        std::size_t n = rt::text::utf8::sequence_length(utf8, i);
        // Skips a single byte, so reading resumes at the next one and valid text after a bad byte
        // is still shown.
        if (n == 0) {
            out += '?';
            ++i;
        } else {
            out.append(utf8.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string shown_store_text(std::string_view cp1252) {
    return for_terminal(from_store_text(cp1252));
}

}  // namespace agenda
