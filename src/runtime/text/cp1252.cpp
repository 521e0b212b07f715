#include "runtime/text/cp1252.h"

#include <array>
#include <cstdint>

#include "runtime/text/utf8.h"

namespace rt::text {

namespace {

unsigned char byte(char c) noexcept { return static_cast<unsigned char>(c); }
char to_char(unsigned v) noexcept { return static_cast<char>(static_cast<unsigned char>(v)); }

// Code points of the bytes 80-9F. The five bytes Windows leaves undefined keep their own value,
// so that any byte survives a trip through Unicode and back.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t code_point(char c) noexcept {
    const unsigned b = byte(c);
    if (b >= 0x80 && b <= 0x9F) return kHighControls[b - 0x80];
    return b;
}

// The byte for a code point, or nothing when Windows-1252 has no such character.
std::optional<char> from_code_point(char32_t cp) noexcept {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return to_char(static_cast<unsigned>(cp));
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) return to_char(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace

char to_upper(char c) noexcept {
    const unsigned b = byte(c);
    if (b >= 'a' && b <= 'z') return to_char(b - 0x20);
    if (b == 0x9A || b == 0x9C || b == 0x9E) return to_char(b - 0x10);  // š œ ž
    if (b == 0xFF) return to_char(0x9F);                                // ÿ
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return to_char(b - 0x20);  // à-þ but ÷
    return c;
}

char to_lower(char c) noexcept {
    const unsigned b = byte(c);
    if (b >= 'A' && b <= 'Z') return to_char(b + 0x20);
    if (b == 0x8A || b == 0x8C || b == 0x8E) return to_char(b + 0x10);  // Š Œ Ž
    if (b == 0x9F) return to_char(0xFF);                                // Ÿ
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return to_char(b + 0x20);  // À-Þ but ×
    return c;
}

std::string to_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_upper(c);
    return out;
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_lower(c);
    return out;
}

std::string to_utf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char c : cp1252) utf8::append(out, code_point(c));
    return out;
}

std::optional<std::string> from_utf8(std::string_view utf8, std::size_t* bad_offset) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        auto cp = utf8::decode(utf8, i);
        std::optional<char> c = cp ? from_code_point(*cp) : std::nullopt;
        if (!c) {
            if (bad_offset) *bad_offset = start;
            return std::nullopt;
        }
        out += *c;
    }
    return out;
}

std::u16string to_utf16(std::string_view cp1252) {
    std::u16string out;
    out.reserve(cp1252.size());
    for (char c : cp1252) out += static_cast<char16_t>(code_point(c));
    return out;
}

std::optional<std::string> from_utf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (char16_t u : utf16) {
        // Every character of Windows-1252 lies in the Basic Multilingual Plane, so a surrogate,
        // paired or not, never has a form.
        if (u >= 0xD800 && u <= 0xDFFF) return std::nullopt;
        auto c = from_code_point(u);
        if (!c) return std::nullopt;
        out += *c;
    }
    return out;
}

}  // namespace rt::text
