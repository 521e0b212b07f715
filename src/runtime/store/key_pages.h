#pragma once
// The paged key of a keyed file (version 2, docs/formats/record-file.md): the record numbers in key
// order, kept in pages of a fixed size that each carry their own checksum, and a directory that
// lists the pages in key order. Adding or removing one record rewrites the page it lands in and
// the directory, never the whole key. Pure functions: bytes in, values out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rt::store::pages {

inline constexpr std::uint32_t kPageSize = 4096;
inline constexpr char kPageMagic[4] = {'K', 'P', 'G', '2'};
inline constexpr char kDirectoryMagic[4] = {'K', 'D', 'I', 'R'};
// A page: magic, count, the entries, its checksum.
inline constexpr std::uint32_t kCapacity = (kPageSize - 12) / 4;  // 1021 record numbers
// Every page of a key of more than one page holds at least this many: a key never holds more than
// four pages for every page its records fill, whatever the changes it went through.
inline constexpr std::uint32_t kMinFill = kCapacity / 4;
// The directory: magic, page count, gap, the pages' slots, its checksum.
inline constexpr std::uint32_t kDirectoryOverhead = 16;

// Where the key lies after the records: `gap` unused bytes (less than a page), then `pages` slots
// of kPageSize bytes, then the directory.
struct Geometry {
    std::uint32_t pages = 0;
    std::uint32_t gap = 0;
};

// The bytes from the end of the records to the end of the file.
std::uint64_t area_bytes(const Geometry& g) noexcept;
// The geometry that a key area of this size stands for, if it is one a key of `records` records
// may have (the header gives the size; the geometry follows from it).
std::optional<Geometry> geometry_of(std::uint64_t area, std::uint32_t records) noexcept;
// The most pages a key of this many records may take, and the largest area they make.
std::uint32_t most_pages(std::uint32_t records) noexcept;
std::uint64_t largest_area(std::uint32_t records) noexcept;

std::vector<std::byte> encode_page(std::span<const std::uint32_t> entries);
// The entries of a page, or false when it is not a sound page (magic, count, checksum).
bool decode_page(std::span<const std::byte> page, std::vector<std::uint32_t>& entries);

std::vector<std::byte> encode_directory(std::span<const std::uint32_t> slots, std::uint32_t gap);
// The slots of a directory, or false when it does not match the geometry or fails its checksum.
bool decode_directory(std::span<const std::byte> bytes, const Geometry& g,
                      std::vector<std::uint32_t>& slots);

// A key laid out anew right after the records: pages filled evenly, in slot order.
struct Fresh {
    Geometry geometry;
    std::vector<std::byte> bytes;  // the pages and the directory
};
Fresh lay_out(std::span<const std::uint32_t> key);

// The same key laid out a page at a time from its entries given in key order, for a key that is
// not held whole: pages filled evenly, in slot order, as lay_out() fills them.
class LayOutStream {
public:
    explicit LayOutStream(std::uint32_t count);
    Geometry geometry() const { return {pages_, 0}; }
    // Takes the next entry; true when it fills a page, whose bytes are then in `page`. False for
    // an entry beyond the count (it is not taken).
    bool add(std::uint32_t entry, std::vector<std::byte>& page, bool& page_full);
    // Whether every entry has been given; then the directory that follows the pages.
    bool complete() const { return given_ == count_; }
    std::vector<std::byte> directory() const;

private:
    std::uint32_t count_;
    std::uint32_t pages_;
    std::uint32_t given_ = 0;
    std::uint32_t page_ = 0;  // the page being filled
    std::vector<std::uint32_t> entries_;
};

}  // namespace rt::store::pages
