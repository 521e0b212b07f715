/*
 * Turns the paged key into bytes and back, and works out how its area after the records divides
 * into gap, pages and directory. The reading side goes from the area's size to a geometry, which
 * the directory must then repeat, and each page is checked by itself as it is decoded. The writing
 * side encodes single pages and directories, or streams a whole key through LayOutStream, which
 * lay_out() uses too. Decoders leave their output untouched unless every check passes.
 */
#include "runtime/store/key_pages.h"

#include <algorithm>
#include <cstring>

#include "runtime/store/bytes.h"

namespace rt::store::pages {
namespace {

void append_u32(std::vector<std::byte>& b, std::uint32_t v) {
    // Least significant byte first, whatever the machine's own byte order.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFFu));
}

void append_magic(std::vector<std::byte>& b, const char (&magic)[4]) {
    for (char c : magic) b.push_back(static_cast<std::byte>(c));
}

// What one more page adds to the area: its 4096 bytes and its 4-byte slot number in the directory,
// 4100 in all.
constexpr std::uint64_t kSlotAndEntry = std::uint64_t{kPageSize} + 4;

}  // namespace

std::uint64_t area_bytes(const Geometry& g) noexcept {
    return std::uint64_t{g.gap} + kSlotAndEntry * g.pages + kDirectoryOverhead;
}

std::uint32_t most_pages(std::uint32_t records) noexcept {
    // One page may hold fewer; of more, each holds at least kMinFill.
    if (records == 0) return 0;
    return std::max<std::uint32_t>(1, records / kMinFill);
}

std::uint64_t largest_area(std::uint32_t records) noexcept {
    return area_bytes({most_pages(records), kPageSize - 1});
}

// Inverts area_bytes(): a gap is shorter than 4100 bytes, so the remainder is the gap and the
// quotient the page count. An area of 8316 bytes less the overhead of 16 gives 2 pages and a gap
// of 100.
std::optional<Geometry> geometry_of(std::uint64_t area, std::uint32_t records) noexcept {
    if (area < kDirectoryOverhead) return std::nullopt;
    Geometry g;
    const std::uint64_t pages = (area - kDirectoryOverhead) / kSlotAndEntry;
    const std::uint64_t gap = (area - kDirectoryOverhead) % kSlotAndEntry;
    if (gap >= kPageSize || pages > most_pages(records)) return std::nullopt;
    // Too few pages to list every record is refused, and so is a gap with no page after it.
    if (pages * kCapacity < records || (pages == 0 && gap != 0)) return std::nullopt;
    g.pages = static_cast<std::uint32_t>(pages);
    g.gap = static_cast<std::uint32_t>(gap);
    return g;
}

std::vector<std::byte> encode_page(std::span<const std::uint32_t> entries) {
    std::vector<std::byte> b;
    b.reserve(kPageSize);
    append_magic(b, kPageMagic);
    append_u32(b, static_cast<std::uint32_t>(entries.size()));
    for (std::uint32_t e : entries) append_u32(b, e);
    // Zeros fill the unused entries, and the checksum covers them. The caller keeps to kCapacity
    // entries, since a longer list would be cut here.
    b.resize(kPageSize - 4, std::byte{0});
    append_u32(b, bytes::crc32(b));
    return b;
}

bool decode_page(std::span<const std::byte> page, std::vector<std::uint32_t>& entries) {
    if (page.size() != kPageSize || std::memcmp(page.data(), kPageMagic, 4) != 0) return false;
    const std::uint32_t count = bytes::get_u32(page, 4);
    // This bound keeps the reads below inside the page: 1021 entries end at byte 4092, where the
    // checksum starts.
    if (count == 0 || count > kCapacity) return false;
    if (bytes::crc32(page.first(kPageSize - 4)) != bytes::get_u32(page, kPageSize - 4)) {
        return false;
    }
    entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = bytes::get_u32(page, 8 + 4 * i);
    return true;
}

std::vector<std::byte> encode_directory(std::span<const std::uint32_t> slots, std::uint32_t gap) {
    std::vector<std::byte> b;
    b.reserve(kDirectoryOverhead + 4 * slots.size());
    append_magic(b, kDirectoryMagic);
    append_u32(b, static_cast<std::uint32_t>(slots.size()));
    append_u32(b, gap);
    for (std::uint32_t s : slots) append_u32(b, s);
    append_u32(b, bytes::crc32(b));
    return b;
}

bool decode_directory(std::span<const std::byte> bytes, const Geometry& g,
                      std::vector<std::uint32_t>& slots) {
    const std::size_t size = kDirectoryOverhead + std::size_t{4} * g.pages;
    // The size is compared first, so the reads after it stay in range. Slot numbers are not
    // checked against the page count here; read_directory() does that.
    if (bytes.size() != size || std::memcmp(bytes.data(), kDirectoryMagic, 4) != 0 ||
        bytes::get_u32(bytes, 4) != g.pages || bytes::get_u32(bytes, 8) != g.gap ||
        bytes::crc32(bytes.first(size - 4)) != bytes::get_u32(bytes, size - 4)) {
        return false;
    }
    slots.resize(g.pages);
    for (std::uint32_t i = 0; i < g.pages; ++i) slots[i] = bytes::get_u32(bytes, 12 + 4 * i);
    return true;
}

Fresh lay_out(std::span<const std::uint32_t> key) {
    Fresh f;
    LayOutStream lay(static_cast<std::uint32_t>(key.size()));
    f.geometry = lay.geometry();
    f.bytes.reserve(static_cast<std::size_t>(area_bytes(f.geometry)));
    std::vector<std::byte> page;
    bool full = false;
    for (std::uint32_t e : key) {
        if (lay.add(e, page, full) && full) f.bytes.insert(f.bytes.end(), page.begin(), page.end());
    }
    auto dir = lay.directory();
    f.bytes.insert(f.bytes.end(), dir.begin(), dir.end());
    return f;
}

// Rounds up in 64 bits, so that a count near the 32-bit limit cannot wrap; a count of 0 gives no
// pages.
LayOutStream::LayOutStream(std::uint32_t count)
    : count_(count),
      pages_(static_cast<std::uint32_t>((std::uint64_t{count} + kCapacity - 1) / kCapacity)) {
    entries_.reserve(kCapacity);
}

bool LayOutStream::add(std::uint32_t entry, std::vector<std::byte>& page, bool& page_full) {
    page_full = false;
    // Also keeps a count of 0 from reaching the division by pages_ below.
    if (given_ == count_) return false;
    ++given_;
    entries_.push_back(entry);
    // Evenly: the first pages take one more when the count does not divide.
    const std::uint32_t take = count_ / pages_ + (page_ < count_ % pages_ ? 1 : 0);
    // 2500 entries make 3 pages of 834, 833 and 833.
    if (entries_.size() == take) {
        page = encode_page(entries_);
        entries_.clear();
        ++page_;
        page_full = true;
    }
    return true;
}

std::vector<std::byte> LayOutStream::directory() const {
    std::vector<std::uint32_t> slots(pages_);
    // Pages come out in key order, so slot and place in the key are the same number.
    for (std::uint32_t p = 0; p < pages_; ++p) slots[p] = p;
    return encode_directory(slots, 0);
}

}  // namespace rt::store::pages
