#pragma once
// Windows-1252: the character set of every text in memory, with its case pairs, and the
// conversions that backends use at their edges.

#include <optional>
#include <string>
#include <string_view>

namespace rt::text {

// Case pairs as Windows pairs them: A-Z/a-z and the accented letters 128-255
// (Š/š, Œ/œ, Ž/ž, Ÿ/ÿ, À-Þ/à-þ except ×/÷). ß, ×, ÷ and every other byte have no pair.
char to_upper(char c) noexcept;
char to_lower(char c) noexcept;
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);

// Windows-1252 -> UTF-8. Lossless: the five bytes undefined in Windows-1252
// (81, 8D, 8F, 90, 9D) map to the C1 controls of the same value, as Windows does.
std::string to_utf8(std::string_view cp1252);

// UTF-8 -> Windows-1252. Returns nothing when the input is not valid UTF-8 or holds a character
// with no Windows-1252 form; `bad_offset` then receives the byte offset of the first culprit.
std::optional<std::string> from_utf8(std::string_view utf8, std::size_t* bad_offset = nullptr);

// Windows-1252 <-> UTF-16 (for the Windows API), same rules.
std::u16string to_utf16(std::string_view cp1252);
std::optional<std::string> from_utf16(std::u16string_view utf16);

}  // namespace rt::text
