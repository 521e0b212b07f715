/*
 * Checks and converts the raw bytes of a file before anything parses them. At file level, a
 * byte-order mark picks out UTF-16, which can be turned into marked UTF-8, and UTF-32, which is
 * refused; size is checked there too. The text is then cut into numbered lines, and each line can
 * be tested for length, control bytes and valid UTF-8. Faults come back as French sentences, an
 * empty string meaning none.
 */
#include "lines.h"

#include <cstdint>

#include "interchange.h"

namespace agenda {

// Reads s[i] unchecked, so i must be below s.size(). The lead byte gives the length and its top
// bits, and each following byte adds six: E2 82 AC gives 2, then 0x82, then 0x20AC, length 3.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) noexcept {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) return 1;
    // C0 and C1 are left out because they could only begin a two-byte form of an ASCII character;
    // that is why the overlong test below needs no case for n == 2.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07u;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    // Surrogates belong to UTF-16 alone and are not characters in UTF-8.
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

bool is_valid_utf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The views point into the caller's buffer, which must outlive them. "a\r\nb" gives 1 "a" and 2
// "b"; "a\n" gives one line, and empty content none.
std::vector<TextLine> split_lines(std::string_view content) {
    std::vector<TextLine> lines;
    int number = 0;
    while (!content.empty()) {
        std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({++number, line});
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

bool is_utf16(std::string_view content) noexcept {
    // The UTF-32 little-endian mark begins with the UTF-16 one, so it has to be ruled out first.
    // The length 4 is explicit because the literal contains zero bytes.
    const bool utf32le = content.starts_with(std::string_view("\xFF\xFE\0\0", 4));
    return !utf32le && (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"));
}

std::string encoding_fault(std::string_view content) {
    if (content.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        content.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return "le fichier est en UTF-32 ; enregistrez-le en UTF-8 (ou en UTF-16)";
    }
    if (is_utf16(content)) return "le fichier est en UTF-16 ; enregistrez-le en UTF-8";
    return {};
}

// Expects a mark at the start: whatever does not begin with FF FE is read as big endian, and the
// first two bytes are skipped unread.
Utf16Result utf16_to_utf8(std::string_view content) {
    const bool little = content.starts_with("\xFF\xFE");
    auto unit = [&](std::size_t i) {
        auto a = static_cast<unsigned char>(content[i]),
             b = static_cast<unsigned char>(content[i + 1]);
        return static_cast<std::uint32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    auto damaged = [](std::size_t at) {
        return Utf16Result{{},
                           "le fichier UTF-16 est abîmé à l'octet " + std::to_string(at + 1) +
                               " ; enregistrez-le à nouveau, en UTF-8 de préférence"};
    };
    if (content.size() % 2 != 0) return damaged(content.size() - 1);
    Utf16Result r;
    r.text = "\xEF\xBB\xBF";
    // A two-byte unit becomes at most three bytes and a surrogate pair four, so this covers the
    // worst case, mark included.
    r.text.reserve(content.size() * 3 / 2);
    for (std::size_t i = 2; i < content.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xDC00 && cp <= 0xDFFF) return damaged(i);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 3 >= content.size()) return damaged(i);
            std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return damaged(i);
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step below skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (cp < 0x80) {
            r.text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            r.text += static_cast<char>(0xC0 | (cp >> 6));
            r.text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            r.text += static_cast<char>(0xE0 | (cp >> 12));
            r.text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r.text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            r.text += static_cast<char>(0xF0 | (cp >> 18));
            r.text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            r.text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r.text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return r;
}

bool whole_file_is_text(std::string_view& content, ReadResult& result) {
    if (content.size() > kMaxFileBytes) {
        add_problem(result, 0,
                    "le fichier dépasse " + std::to_string(kMaxFileBytes >> 20) +
                        " Mio ; ce n'est pas un agenda");
        result.stopped = true;
        return false;
    }
    if (std::string fault = encoding_fault(content); !fault.empty()) {
        add_problem(result, 0, fault);
        result.stopped = true;
        return false;
    }
    content = strip_utf8_bom(content);
    return true;
}

std::string length_or_binary_fault(std::string_view line) {
    if (line.size() > kMaxLineBytes) {
        return "la ligne a " + std::to_string(line.size()) + " octets, plus que les " +
               std::to_string(kMaxLineBytes) + " admis";
    }
    for (char ch : line) {
        // Where char is signed, accented bytes would be negative and pass for control characters
        // without this cast.
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return "la ligne contient des octets binaires (ce n'est pas du texte)";
        }
    }
    return {};
}

std::string line_fault(std::string_view line) {
    if (std::string fault = length_or_binary_fault(line); !fault.empty()) return fault;
    // Control bytes are valid UTF-8, so this test cannot replace the one before it.
    if (!is_valid_utf8(line)) {
        return "la ligne n'est pas en UTF-8 (enregistrez le fichier en « CSV UTF-8 » ou en "
               "UTF-8)";
    }
    return {};
}

}  // namespace agenda
