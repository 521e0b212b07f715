#pragma once
// UTF-16 as bytes (a file saved as "Unicode text"), decoded a code point at a time; beside
// utf8.h, which writes what comes out.

#include <cstddef>
#include <string_view>

namespace rt::text::utf16 {

enum class Decoded {
    Ok,       // `cp` holds the code point, `i` is past it
    Cut,      // the bytes end inside it (an odd byte, a high surrogate without its low half)
    Damaged,  // a surrogate standing alone
};

// Decodes the code point whose units start at bytes[i], little- or big-endian.
Decoded decode(std::string_view bytes, std::size_t& i, bool little, char32_t& cp) noexcept;

}  // namespace rt::text::utf16
