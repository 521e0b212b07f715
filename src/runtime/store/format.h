#pragma once
// The bytes of a record file (docs/formats/record-file.md): header, record area, key block.
// Everything here is pure: bytes in, values out, so a damaged or hostile file can only ever give
// a verdict, never a crash.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/store/bytes.h"
#include "runtime/store/store.h"

namespace rt::store::format {

inline constexpr char kMagic[8] = {'R', 'P', 'L', 'S', 'T', 'O', 'R', 'E'};
// Version 1: the key is one block after the records (still read; written for the plain kind,
// whose bytes did not change). Version 2: the keyed kind's key in pages (key_pages.h).
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint16_t kVersionPaged = 2;
inline constexpr std::size_t kFixedHeaderSize = 64;
inline constexpr std::size_t kMaxDescriptionSize = 60000;
inline constexpr char kKeyMagic[4] = {'K', 'E', 'Y', '1'};
inline constexpr std::size_t kKeyOverhead = 12;  // magic, count, checksum
inline constexpr std::uint32_t kMaxRecordLength = 1u << 20;
// The most a file may hold: 2^24 records and 1 GiB of them. An agenda of a lifetime is some
// thousands; the caps keep everything the store holds in memory for a file (its key, the key
// fields of its records) to a size any machine has, whatever a header claims.
inline constexpr std::uint32_t kMaxRecordCount = 1u << 24;
inline constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{1} << 30;

using bytes::crc32;
using bytes::get_u32;
using bytes::put_u32;

// Why a declared layout cannot be used; empty when it can. The key's components must be fields.
std::optional<std::string> check_layout(const Layout& layout);

// The fixed part of a header as stored.
struct FixedHeader {
    std::uint16_t version = kVersion;
    Kind kind = Kind::Plain;
    std::uint32_t header_size = 0;  // fixed part plus layout description
    std::uint32_t record_length = 0;
    std::uint32_t record_count = 0;
    std::uint32_t generation = 0;  // changes with every write: stale journals and lock takeover
    std::uint32_t key_block_size = 0;  // everything after the records (the key) in bytes
    std::uint32_t description_size = 0;
    std::uint32_t description_crc = 0;
};

std::vector<std::byte> encode_description(const Layout& layout);
std::vector<std::byte> encode_fixed(const FixedHeader& h);
// The whole header of a file of `layout` with `count` records, as this version writes it (the
// keyed kind's key laid out anew: pages::lay_out).
std::vector<std::byte> encode_header(const Layout& layout, std::uint32_t count,
                                     std::uint32_t generation);

// nullopt when the bytes are not a fixed header of ours (magic, version, checksum).
std::optional<FixedHeader> decode_fixed(std::span<const std::byte> bytes);

// Whether the stored description (as bytes) describes the same records as the declared layout:
// kind, record length, field types, offsets and sizes, key components. Names do not count.
bool description_matches(std::span<const std::byte> stored, const Layout& declared);

// Whether a file of records this long may hold `count` of them (see kMaxRecordCount).
bool count_fits(std::uint32_t record_length, std::uint64_t count) noexcept;
// The most records of this length a file may hold.
std::uint32_t max_count(std::uint32_t record_length) noexcept;
// The largest file of this layout that the store takes.
std::uint64_t largest_file(const Layout& layout);

// The version-1 key block's size: 12 + 4 * count bytes, computed in 64 bits. key_block_size()
// gives the same as stored in a header, for counts within the cap.
std::uint64_t key_block_bytes(std::uint64_t count) noexcept;
std::uint32_t key_block_size(std::uint32_t count) noexcept;
// Where the records end, and the whole file's size, for the header as it stands.
std::uint64_t records_end(const FixedHeader& h) noexcept;
std::uint64_t file_size(const FixedHeader& h) noexcept;

// The version-1 key block.
std::vector<std::byte> encode_key(std::span<const std::uint32_t> order);

// The key fields of a layout, packed: a layout whose records are just the key's components, in
// key order, so that the key of many records can be held and ordered without the records.
Layout key_layout(const Layout& layout);
// Appends the key fields of `record` (a record of `layout`), as a record of key_layout(layout).
void append_key(const Layout& layout, std::span<const std::byte> record,
                std::vector<std::byte>& out);

// Compares two records by the layout's key; ties are broken by record number outside.
int compare_keys(const Layout& layout, std::span<const std::byte> a, std::span<const std::byte> b);

// The key order of `records` (count records of the layout's length, back to back): ascending key,
// records with equal keys in record order.
std::vector<std::uint32_t> build_key(const Layout& layout, std::span<const std::byte> records,
                                     std::uint32_t count);

// Whether `order` is exactly the key order of the records.
bool key_matches(const Layout& layout, std::span<const std::byte> records, std::uint32_t count,
                 std::span<const std::uint32_t> order);

}  // namespace rt::store::format
