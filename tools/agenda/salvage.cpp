/*
 * Works out what can be kept of a damaged store file, reading it without changing it. plan_salvage
 * takes the start of the stream, judges by the fixed header or the description whether the file
 * has the expected layout, then finds where the records begin and how many are whole. A file it
 * refuses returns early with a reason in p.why, before p.ours is set. damaged_name_for stands
 * apart and picks a free name beside a given file.
 */
#include "salvage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/store/format.h"

namespace agenda {

namespace {

namespace format = rt::store::format;

// Up to `n` bytes of `in` at `at`; fewer at its end.
std::vector<std::byte> read_at(std::istream& in, std::uint64_t at, std::size_t n) {
    std::vector<std::byte> out(n);
    // A short read leaves the stream in a failed state, in which seekg would not move, so the
    // state is cleared first.
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return out;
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
        // A differing description rules the file out only when it is complete and agrees with its
        // own checksum. A damaged one proves nothing, and the salvage goes on.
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
        // A count that cannot fit is dropped: claimed stays empty, and the number of records is
        // then drawn from the file itself.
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
        // A whole key block takes kKeyOverhead plus 4 bytes a record, so this is the smallest
        // count possible: with 100-byte records and 1040 bytes beyond the overhead, 10. A block
        // cut short means more records, hence the search upward.
        const std::uint64_t from =
            area > format::kKeyOverhead ? (area - format::kKeyOverhead) / (length + 4) : 0;
        for (std::uint64_t i = from; i <= whole && !key_found; ++i) {
            const auto b = read_at(in, p.header_size + i * length, 8);
            // The stored count must equal i, so a record that merely begins with the same four
            // bytes is not taken for the key block.
            if (b.size() == 8 && std::memcmp(b.data(), format::kKeyMagic, 4) == 0 &&
                format::get_u32(b, 4) == i) {
                take = i;
                key_found = true;
            }
        }
    }
    take = std::min<std::uint64_t>(take, format::max_count(layout.record_length));
    p.records = take;
    if (claimed) {
        // With 12 records claimed and 9 whole ones in the file, take is 9 and 3 are lost.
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
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // name in use.
        if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return p;
    }
}

}  // namespace agenda
