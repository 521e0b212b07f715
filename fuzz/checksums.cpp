/*
 * Recomputes the checksums inside store files and journals given as raw bytes, so that altered
 * input is not turned away at a checksum and the code behind it is reached. Sizes and counts are
 * read from the input and left as they are. The places derived from them are checked against the
 * buffer's length, and input cut short comes back with only the checksums that could be placed.
 * The work is done on a copy.
 */
#include "checksums.h"

#include <algorithm>
#include <cstddef>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/shift.h"

namespace fuzzsupport {

namespace {

constexpr std::size_t kHeaderSizeAt = 12, kRecordLengthAt = 16, kRecordCountAt = 20;
constexpr std::size_t kKeyBlockSizeAt = 28;
constexpr std::size_t kDescriptionSizeAt = 32, kDescriptionCrcAt = 36, kFixedCrcAt = 60;
constexpr std::size_t kFixed = rt::store::format::kFixedHeaderSize;

std::uint32_t crc_of(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t size) {
    return rt::store::format::crc32(std::as_bytes(std::span(b).subspan(from, size)));
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return rt::store::format::get_u32(std::as_bytes(std::span(b)), at);
}

void put_at(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A journal that moves records (shift.h).
std::vector<std::uint8_t> with_shift_checksums(std::vector<std::uint8_t> b) {
    // The head (its fixed part, the frames of its writes) closes with its checksum; each of the
    // slots of its two banks after it with its own.
    constexpr std::size_t kFixedPart = 60, kPieceAt = 52, kCountAt = 56, kSlotHead = 24;
    constexpr std::size_t kLengthAt = 20;
    if (b.size() < kFixedPart) return b;
    const std::uint64_t piece = u32_at(b, kPieceAt);
    std::uint64_t at = kFixedPart;
    // At most 4 frames are followed, whatever the count says. Each has 12 bytes with its data's
    // length at offset 8, then the data: from 60, a length of 100 leads to 172.
    for (std::uint32_t i = 0, n = std::min<std::uint32_t>(u32_at(b, kCountAt), 4); i < n; ++i) {
        if (at + 12 > b.size()) return b;
        at += 12 + std::uint64_t{u32_at(b, static_cast<std::size_t>(at + 8))};
    }
    if (at + 4 > b.size()) return b;
    put_at(b, static_cast<std::size_t>(at), crc_of(b, 0, static_cast<std::size_t>(at)));
    // Slots lie at a fixed distance whatever they hold: with a piece of 4096, each takes 24 + 4096
    // + 4 = 4124 bytes.
    const std::uint64_t slots = at + 4, slot_size = kSlotHead + piece + 4;
    for (std::uint64_t s = 0; s < 2 * std::uint64_t{rt::store::shift::kBatch}; ++s) {
        const std::uint64_t slot = slots + s * slot_size;
        if (slot + kSlotHead > b.size()) break;
        const std::uint64_t n = u32_at(b, static_cast<std::size_t>(slot + kLengthAt));
        // The checksum sits right after the n bytes in use, not at the slot's end. A length beyond
        // the piece would reach into the next slot, so that slot is passed over and the following
        // ones are still done.
        if (n > piece || slot + kSlotHead + n + 4 > b.size()) continue;
        put_at(b, static_cast<std::size_t>(slot + kSlotHead + n),
               crc_of(b, static_cast<std::size_t>(slot), static_cast<std::size_t>(kSlotHead + n)));
    }
    return b;
}

}  // namespace

std::vector<std::uint8_t> with_file_checksums(std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> b(file.begin(), file.end());
    if (b.size() < kFixed) return b;
    const std::uint64_t description = u32_at(b, kDescriptionSizeAt);
    if (kFixed + description <= b.size()) {
        put_at(b, kDescriptionCrcAt, crc_of(b, kFixed, static_cast<std::size_t>(description)));
    }
    // Must come after the description's checksum, which lies at offset 36, within the 60 bytes
    // summed here.
    put_at(b, kFixedCrcAt, crc_of(b, 0, kFixedCrcAt));
    // Widened to 64 bits before the product, so that large values do not wrap: a header of 512 and
    // 3 records of 100 put the key at 812.
    const std::uint64_t key_at =
        std::uint64_t{u32_at(b, kHeaderSizeAt)} +
        std::uint64_t{u32_at(b, kRecordLengthAt)} * u32_at(b, kRecordCountAt);
    if (b[8] == 2) {
        // The paged key: every page after the gap, then the directory, closes with its checksum.
        namespace pages = rt::store::pages;
        const auto g = pages::geometry_of(u32_at(b, kKeyBlockSizeAt), u32_at(b, kRecordCountAt));
        if (!g) return b;
        const std::uint64_t first = key_at + g->gap;
        for (std::uint32_t p = 0; p < g->pages; ++p) {
            const std::uint64_t at = first + std::uint64_t{pages::kPageSize} * p;
            // A missing page ends the work, since the directory would lie after the last page.
            if (at + pages::kPageSize > b.size()) return b;
            put_at(b, static_cast<std::size_t>(at + pages::kPageSize - 4),
                   crc_of(b, static_cast<std::size_t>(at), pages::kPageSize - 4));
        }
        const std::uint64_t dir = first + std::uint64_t{pages::kPageSize} * g->pages;
        if (dir + pages::kDirectoryOverhead <= b.size()) {
            put_at(b, b.size() - 4,
                   crc_of(b, static_cast<std::size_t>(dir),
                          b.size() - 4 - static_cast<std::size_t>(dir)));
        }
        return b;
    }
    // The key block follows the records; its checksum closes the file.
    if (key_at + rt::store::format::kKeyOverhead <= b.size()) {
        put_at(b, b.size() - 4,
               crc_of(b, static_cast<std::size_t>(key_at),
                      b.size() - 4 - static_cast<std::size_t>(key_at)));
    }
    return b;
}

std::vector<std::uint8_t> with_journal_checksum(std::span<const std::uint8_t> journal) {
    std::vector<std::uint8_t> b(journal.begin(), journal.end());
    if (b.size() >= 8 && std::equal(b.begin(), b.begin() + 8, rt::store::shift::kMagic)) {
        return with_shift_checksums(std::move(b));
    }
    // Any other journal closes with one checksum over everything before it; fewer than 4 bytes are
    // returned unchanged.
    if (b.size() >= 4) put_at(b, b.size() - 4, crc_of(b, 0, b.size() - 4));
    return b;
}

}  // namespace fuzzsupport
