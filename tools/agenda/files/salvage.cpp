#include "salvage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"

namespace agenda {

namespace {

namespace format = rt::store::format;

// Up to `n` bytes of `in` at `at`; fewer at its end.
std::vector<std::byte> read_at(std::istream& in, std::uint64_t at, std::size_t n) {
    std::vector<std::byte> out(n);
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return out;
}

// A paged key (version 2) after the records: where its first page starts, found by a scan of the
// file from `from` on, a megabyte at a time. A page begins with its magic and a count of 1 to
// 1021 entries (its checksum may be gone with the end of the file); records of the agenda begin
// with a date and end in blanks, so they never hold one where the gap could end.
std::optional<std::uint64_t> first_page(std::istream& in, std::uint64_t from, std::uint64_t size) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    namespace pages = rt::store::pages;
    for (std::uint64_t at = from; at + 8 <= size; at += kChunk) {
        const auto chunk = read_at(in, at, kChunk + 7);
        for (std::size_t i = 0; i + 8 <= chunk.size() && i < kChunk; ++i) {
            if (std::memcmp(chunk.data() + i, pages::kPageMagic, 4) != 0) continue;
            const std::uint32_t count = format::get_u32(chunk, i + 4);
            if (count >= 1 && count <= pages::kCapacity) return at + i;
        }
    }
    return std::nullopt;
}

}  // namespace

SalvagePlan plan_salvage(std::istream& in, std::uint64_t size, const rt::store::Layout& layout) {
    SalvagePlan p;
    const std::uint64_t length = layout.record_length;
    const auto expected = format::encode_header(layout, 0, 1);
    const auto description = format::encode_description(layout);
    const auto head = read_at(in, 0, std::max(expected.size(), format::kFixedHeaderSize));
    std::optional<std::uint64_t> claimed;

    const auto fixed = head.size() >= format::kFixedHeaderSize
                           ? format::decode_fixed(std::span(head).first(format::kFixedHeaderSize))
                           : std::nullopt;
    const bool description_intact =
        head.size() >= expected.size() &&
        std::equal(description.begin(), description.end(),
                   head.begin() + static_cast<std::ptrdiff_t>(format::kFixedHeaderSize));
    if (fixed) {
        if (fixed->kind != layout.kind || fixed->record_length != length) {
            p.why = "ses enregistrements ne sont pas ceux de " + layout.name;
            return p;
        }
        if (!description_intact && fixed->description_size <= format::kMaxDescriptionSize) {
            const auto stored = read_at(in, format::kFixedHeaderSize, fixed->description_size);
            if (stored.size() == fixed->description_size &&
                format::crc32(stored) == fixed->description_crc &&
                !format::description_matches(stored, layout)) {
                p.why = "ses enregistrements ne sont pas ceux de " + layout.name;
                return p;
            }
        }
        p.header_size = fixed->header_size;
        if (p.header_size < format::kFixedHeaderSize) p.header_size = expected.size();
        if (format::count_fits(layout.record_length, fixed->record_count)) {
            claimed = fixed->record_count;
        }
    } else if (description_intact) {
        p.header_size = expected.size();
    } else if (size < expected.size() &&
               (size == 0 ||
                std::memcmp(head.data(), format::kMagic,
                            std::min<std::size_t>(head.size(), sizeof format::kMagic)) == 0)) {
        p.header_size = expected.size();  // cut short inside the header: no record left
    } else {
        p.why = "ni son en-tête ni sa description ne sont ceux d'un fichier " + layout.name +
                " de Rappelette";
        return p;
    }
    p.ours = true;

    const std::uint64_t whole = size > p.header_size ? (size - p.header_size) / length : 0;
    std::uint64_t take = whole;
    bool key_found = false;
    if (claimed) {
        take = std::min(whole, *claimed);
    } else if (layout.kind == rt::store::Kind::Keyed && size > p.header_size) {
        // The key block follows the records: "KEY1" and their count, whole or cut short.
        const std::uint64_t area = size - p.header_size;
        const std::uint64_t from =
            area > format::kKeyOverhead ? (area - format::kKeyOverhead) / (length + 4) : 0;
        for (std::uint64_t i = from; i <= whole && !key_found; ++i) {
            const auto b = read_at(in, p.header_size + i * length, 8);
            if (b.size() == 8 && std::memcmp(b.data(), format::kKeyMagic, 4) == 0 &&
                format::get_u32(b, 4) == i) {
                take = i;
                key_found = true;
            }
        }
        if (!key_found) {
            // Or the key's pages: the records end before the first of them, where the gap of
            // zeros that may stand between them (less than a page) begins.
            if (auto page = first_page(in, p.header_size, size)) {
                const std::uint64_t span = *page - p.header_size;
                const std::uint64_t gap_floor =
                    span > rt::store::pages::kPageSize - 1 ? span - (rt::store::pages::kPageSize - 1)
                                                          : 0;
                const std::uint64_t first = (gap_floor + length - 1) / length;
                const auto tail = read_at(in, p.header_size + first * length,
                                          static_cast<std::size_t>(span - std::min(span, first * length)));
                for (std::uint64_t i = first; (i - first) * length <= tail.size(); ++i) {
                    if (std::all_of(tail.begin() + static_cast<std::ptrdiff_t>((i - first) * length),
                                    tail.end(), [](std::byte b) { return b == std::byte{0}; })) {
                        take = i;
                        key_found = true;
                        break;
                    }
                }
            }
        }
    }
    take = std::min<std::uint64_t>(take, format::max_count(layout.record_length));
    p.records = take;
    if (claimed) {
        p.lost = *claimed - take;
    } else if (!key_found && size > p.header_size + take * length) {
        p.lost = 1;  // a record cut short at the end of the file
    }
    return p;
}

std::filesystem::path damaged_name_for(const std::filesystem::path& file) {
    for (int n = 1;; ++n) {
        std::filesystem::path p = file;
        p += n == 1 ? std::string(".abime") : ".abime-" + std::to_string(n);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return p;
    }
}

}  // namespace agenda
