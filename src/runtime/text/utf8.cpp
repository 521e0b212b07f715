/*
 * Checks, decodes and writes UTF-8 a code point at a time. multibyte_length decides what is
 * well-formed past ASCII: decode_multibyte extracts bits only once it has accepted a sequence, and
 * valid steps through a text by the lengths it reports. append goes the other way and writes a
 * well-formed sequence whatever value it is given.
 */
#include "runtime/text/utf8.h"

namespace rt::text::utf8 {

namespace {

// Goes through unsigned char because, where char is signed, a byte from 0x80 up would become a
// huge value and fail the range tests.
unsigned byte(char c) noexcept { return static_cast<unsigned char>(c); }
char to_char(unsigned v) noexcept { return static_cast<char>(static_cast<unsigned char>(v)); }

}  // namespace

std::size_t multibyte_length(std::string_view s, std::size_t i) noexcept {
    if (i >= s.size()) return 0;
    const unsigned lead = byte(s[i]);
    if (lead < 0x80) return 1;
    // The second byte's range depends on the first: that is what rules out the overlong forms
    // (E0, F0), the surrogates (ED) and everything past U+10FFFF (F4).
    std::size_t n = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned b = byte(s[i + k]);
        // E0 9F BF is refused at k = 1, 9F being below the A0 set above; later bytes need only be
        // 80 to BF.
        if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return 0;
    }
    return n;
}

std::optional<char32_t> decode_multibyte(std::string_view s, std::size_t& i) noexcept {
    const std::size_t n = multibyte_length(s, i);
    if (n == 0) return std::nullopt;
    // Indexed by sequence length. E2 82 AC has length 3, so cp goes 0x02, 0x82, 0x20AC.
    static constexpr unsigned kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = byte(s[i]) & kLeadBits[n];
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

bool valid(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        if (byte(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void append(std::string& out, char32_t cp) {
    const auto u = static_cast<std::uint32_t>(cp);
    if (u > kMaxCodePoint || (u >= 0xD800 && u <= 0xDFFF)) {
        // Recurses once at most, U+FFFD being itself a valid code point.
        append(out, kReplacement);
    } else if (u < 0x80) {
        out += to_char(u);
    } else if (u < 0x800) {
        out += to_char(0xC0 | (u >> 6));
        out += to_char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += to_char(0xE0 | (u >> 12));
        out += to_char(0x80 | ((u >> 6) & 0x3F));
        out += to_char(0x80 | (u & 0x3F));
    } else {
        out += to_char(0xF0 | (u >> 18));
        out += to_char(0x80 | ((u >> 12) & 0x3F));
        out += to_char(0x80 | ((u >> 6) & 0x3F));
        out += to_char(0x80 | (u & 0x3F));
    }
}

}  // namespace rt::text::utf8
