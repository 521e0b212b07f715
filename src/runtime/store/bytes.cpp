#include "runtime/store/bytes.h"

#include <array>

namespace rt::store::bytes {
namespace {

// Eight tables for the CRC, a byte of input at a time each: kCrcTables[0] is the classic table,
// kCrcTables[k][i] the CRC of byte i followed by k zero bytes. Eight bytes are then folded in with
// eight lookups that do not wait on one another, several times faster than one byte at a time
// (the key block of a large agenda is checked at every open).
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables make_crc_tables() {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            t[k][i] = t[0][t[k - 1][i] & 0xFFu] ^ (t[k - 1][i] >> 8);
        }
    }
    return t;
}
constexpr CrcTables kCrcTables = make_crc_tables();

}  // namespace

std::uint32_t crc32(std::span<const std::byte> data, std::uint32_t seed) noexcept {
    std::uint32_t c = ~seed;
    const std::byte* p = data.data();
    std::size_t left = data.size();
    auto byte = [](const std::byte* q, int i) { return std::to_integer<std::uint32_t>(q[i]); };
    const auto& t = kCrcTables;
    while (left >= 8) {
        const std::uint32_t lo =
            c ^ (byte(p, 0) | byte(p, 1) << 8 | byte(p, 2) << 16 | byte(p, 3) << 24);
        const std::uint32_t hi = byte(p, 4) | byte(p, 5) << 8 | byte(p, 6) << 16 | byte(p, 7) << 24;
        c = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
        p += 8;
        left -= 8;
    }
    for (; left > 0; --left, ++p)
        c = t[0][(c ^ std::to_integer<std::uint32_t>(*p)) & 0xFFu] ^ (c >> 8);
    return ~c;
}

std::uint32_t get_u32(std::span<const std::byte> b, std::size_t at) noexcept {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::to_integer<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

void put_u32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v) noexcept {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFFu);
}

}  // namespace rt::store::bytes
