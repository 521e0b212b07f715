#pragma once
// UTF-8, strictly: what the journal writes, what the terminal is sent and what the editor reads.
// A well-formed sequence is the shortest form of a code point up to U+10FFFF that is no
// surrogate; anything else (C0, C1 and F5 to FF as a first byte, a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short) is ill-formed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt::text::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Past ASCII: the out-of-line halves of the two calls below.
std::size_t multibyte_length(std::string_view s, std::size_t i) noexcept;
std::optional<char32_t> decode_multibyte(std::string_view s, std::size_t& i) noexcept;

// Length of the well-formed sequence starting at s[i] (1 for ASCII), 0 when none starts there.
// ASCII, nearly every byte of an agenda's texts, is answered here without a call.
inline std::size_t sequence_length(std::string_view s, std::size_t i) noexcept {
    if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) return 1;
    return multibyte_length(s, i);
}

// The code point of the sequence at s[i], `i` moved past it; nothing (and `i` unchanged) when
// the sequence is ill-formed.
inline std::optional<char32_t> decode(std::string_view s, std::size_t& i) noexcept {
    if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        return static_cast<char32_t>(s[i++]);
    return decode_multibyte(s, i);
}

// Whether the whole of `s` is well-formed.
bool valid(std::string_view s) noexcept;

// Appends the UTF-8 of `cp`; a surrogate or a value past U+10FFFF is written as U+FFFD.
void append(std::string& out, char32_t cp);

}  // namespace rt::text::utf8
