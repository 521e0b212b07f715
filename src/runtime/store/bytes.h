#pragma once
// The bytes under every part of a record file: little-endian words and the checksum that guards
// the header, the key block and each key page. Below both format.h and key_pages.h, so that
// neither needs the other for them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rt::store::bytes {

std::uint32_t crc32(std::span<const std::byte> data, std::uint32_t seed = 0) noexcept;

// Little-endian words over raw bytes.
std::uint32_t get_u32(std::span<const std::byte> b, std::size_t at) noexcept;
void put_u32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v) noexcept;

}  // namespace rt::store::bytes
