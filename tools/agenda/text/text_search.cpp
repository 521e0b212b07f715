/*
 * Compares words after folding them to plain lower-case letters. plain maps accented letters and
 * ligatures, and fold_for_search applies it byte by byte to Windows-1252 text; fold_utf8 goes
 * through that same folding, and contains_folded searches its result. nearest folds the typed
 * word, looks first for a single candidate it begins, then falls back on the edit count given by
 * distance.
 */
#include "text_search.h"

#include <algorithm>

#include "runtime/text/cp1252.h"

namespace agenda {

namespace {

// The plain letters of a Windows-1252 byte; empty when it is kept as it is.
std::string_view plain(unsigned char c) {
    // Capitals and small letters share one lower-case result. An empty result leaves the byte to
    // the caller; the ranges below skip 0xD7 and 0xF7, the multiplication and division signs.
    switch (c) {
        case 0x8A:
        case 0x9A:
            return "s";
        case 0x8C:
        case 0x9C:
            return "oe";
        case 0x8E:
        case 0x9E:
            return "z";
        case 0x9F:
        case 0xDD:
        case 0xFD:
        case 0xFF:
            return "y";
        case 0xC6:
        case 0xE6:
            return "ae";
        case 0xC7:
        case 0xE7:
            return "c";
        case 0xD0:
        case 0xF0:
            return "d";
        case 0xD1:
        case 0xF1:
            return "n";
        case 0xD8:
        case 0xF8:
            return "o";
        case 0xDF:
            return "ss";
        default:
            break;
    }
    if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5)) return "a";
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) return "e";
    if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) return "i";
    if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6)) return "o";
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) return "u";
    return {};
}

// Edits from a to b, a letter missing, extra, wrong, or two neighbours swapped each counting one.
std::size_t distance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits between the first i bytes of a and the first j bytes of b.
    // The first row and column compare with an empty word, so they hold plain lengths.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit, not two wrong letters: "lsiter" is one away from
            // "lister".
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string fold_for_search(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char ch : cp1252) {
        auto c = static_cast<unsigned char>(ch);
        if (std::string_view p = plain(c); !p.empty()) {
            out += p;
        } else {
            out += rt::text::to_lower(ch);
        }
    }
    return out;
}

std::string fold_utf8(std::string_view utf8) {
    if (auto cp = rt::text::from_utf8(utf8)) return rt::text::to_utf8(fold_for_search(*cp));
    std::string out(utf8);
    // Text that cannot be converted keeps its accents; only A to Z change, so the bytes of longer
    // UTF-8 sequences stay intact.
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    }
    return out;
}

bool contains_folded(std::string_view cp1252, std::string_view folded_needle) {
    // An empty needle is found in any text.
    return fold_for_search(cp1252).find(folded_needle) != std::string::npos;
}

std::string nearest(std::string_view typed, const std::vector<std::string_view>& candidates) {
    // A word longer than any candidate by far is no typing slip, and would only cost time.
    if (typed.empty() || typed.size() > 40) return {};
    const std::string t = fold_utf8(typed);
    std::vector<std::string_view> begun;
    for (auto c : candidates) {
        // Candidates are compared as given, so they should already be folded. One letter is too
        // little to count as a beginning.
        if (t.size() >= 2 && c.starts_with(t)) begun.push_back(c);
    }
    // A single beginning wins however many letters are missing: "mod" gives "modifier", five edits
    // away.
    if (begun.size() == 1) return std::string(begun.front());
    const std::size_t allowed = t.size() <= 4 ? 1 : 2;
    std::string best;
    // Starting one above the limit means only a candidate within it can become best. One at
    // exactly that distance merely sets tie, and the result is empty either way.
    std::size_t best_distance = allowed + 1;
    bool tie = false;
    for (auto c : candidates) {
        const std::size_t d = distance(t, c);
        if (d < best_distance) {
            best_distance = d;
            best = std::string(c);
            // A strictly nearer candidate cancels a tie between farther ones.
            tie = false;
        } else if (d == best_distance) {
            tie = true;
        }
    }
    return tie ? std::string() : best;
}

}  // namespace agenda
