/*
 * Turns byte pairs into code points, one per call, and moves the caller's index only on Ok, so
 * that after Cut or Damaged it still marks where the trouble starts.
 */
#include "runtime/text/utf16.h"

namespace rt::text::utf16 {

namespace {

char32_t unit(std::string_view b, std::size_t i, bool little) noexcept {
    const auto x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
    return static_cast<char32_t>(little ? x | (y << 8) : (x << 8) | y);
}

bool high(char32_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char32_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

Decoded decode(std::string_view bytes, std::size_t& i, bool little, char32_t& cp) noexcept {
    // Needs `i` to be at most bytes.size(); beyond that the unsigned subtraction would wrap.
    if (bytes.size() - i < 2) return Decoded::Cut;
    const char32_t first = unit(bytes, i, little);
    if (low(first)) return Decoded::Damaged;
    if (!high(first)) {
        cp = first;
        i += 2;
        return Decoded::Ok;
    }
    if (bytes.size() - i < 4) return Decoded::Cut;
    const char32_t second = unit(bytes, i + 2, little);
    if (!low(second)) return Decoded::Damaged;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    cp = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    i += 4;
    return Decoded::Ok;
}

}  // namespace rt::text::utf16
