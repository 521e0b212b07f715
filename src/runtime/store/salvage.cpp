#include "runtime/store/salvage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"

namespace rt::store {

namespace {

namespace fs = std::filesystem;

// What of a damaged file can be taken.
struct Plan {
    // None when the file is one of the layout, damaged.
    Salvage::NotOurs not_ours = Salvage::NotOurs::None;
    std::uint64_t header_size = 0;  // where the first record starts
    std::uint64_t records = 0;      // whole records to take from there
    std::uint64_t lost = 0;         // records the file held, or claims, that cannot be taken
};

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

// Looks at the `size` bytes of `in` as a damaged file of `layout` (see salvage()).
Plan plan_salvage(std::istream& in, std::uint64_t size, const Layout& layout) {
    Plan p;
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
            p.not_ours = Salvage::NotOurs::OtherRecords;
            return p;
        }
        if (!description_intact && fixed->description_size <= format::kMaxDescriptionSize) {
            const auto stored = read_at(in, format::kFixedHeaderSize, fixed->description_size);
            if (stored.size() == fixed->description_size &&
                format::crc32(stored) == fixed->description_crc &&
                !format::description_matches(stored, layout)) {
                p.not_ours = Salvage::NotOurs::OtherRecords;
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
        p.not_ours = Salvage::NotOurs::Unknown;
        return p;
    }

    const std::uint64_t whole = size > p.header_size ? (size - p.header_size) / length : 0;
    std::uint64_t take = whole;
    bool key_found = false;
    if (claimed) {
        take = std::min(whole, *claimed);
    } else if (layout.kind == Kind::Keyed && size > p.header_size) {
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
                    span > pages::kPageSize - 1 ? span - (pages::kPageSize - 1) : 0;
                const std::uint64_t first = (gap_floor + length - 1) / length;
                const auto tail =
                    read_at(in, p.header_size + first * length,
                            static_cast<std::size_t>(span - std::min(span, first * length)));
                for (std::uint64_t i = first; (i - first) * length <= tail.size(); ++i) {
                    if (std::all_of(
                            tail.begin() + static_cast<std::ptrdiff_t>((i - first) * length),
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

// "NAME.rpl.abime", or "NAME.rpl.abime-2", -3 ...: the first name beside `file` that is free.
fs::path damaged_name_for(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path p = file;
        p += n == 1 ? std::string(".abime") : ".abime-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(p, ec))) return p;
    }
}

// Copies the plan's records from `in` into a fresh file of `layout` in `work`.
Salvage::Step fill_fresh(std::istream& in, const Plan& plan, const Layout& layout,
                         const fs::path& work) {
    Store store(work);
    std::vector<std::byte> buffer(layout.record_length);
    File fresh(store, layout, buffer);
    fresh.create();
    if (store.error_code() == kOk) fresh.open(0x12);
    if (store.error_code() != kOk) return Salvage::Step::CreateFresh;
    constexpr std::uint64_t kLot = 65536;
    std::vector<std::byte> lot;
    for (std::uint64_t done = 0; done < plan.records;) {
        const std::uint64_t count = std::min(kLot, plan.records - done);
        lot.resize(static_cast<std::size_t>(count * layout.record_length));
        in.clear();
        in.seekg(static_cast<std::streamoff>(plan.header_size + done * layout.record_length));
        in.read(reinterpret_cast<char*>(lot.data()), static_cast<std::streamsize>(lot.size()));
        if (static_cast<std::size_t>(in.gcount()) != lot.size()) return Salvage::Step::ReadDamaged;
        fresh.add_all(lot);
        if (store.error_code() != kOk) return Salvage::Step::WriteFresh;
        done += count;
    }
    fresh.close();
    return Salvage::Step::None;
}

}  // namespace

Salvage salvage(const fs::path& path, const Layout& layout) {
    Salvage out;
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        out.outcome = Salvage::Outcome::Unreadable;
        return out;
    }
    const Plan plan = plan_salvage(in, size, layout);
    if (plan.not_ours != Salvage::NotOurs::None) {
        out.outcome = Salvage::Outcome::NotOurs;
        out.not_ours = plan.not_ours;
        return out;
    }

    const fs::path work = path.parent_path() / (".reparation-" + layout.name + "-" +
                                                std::to_string(std::random_device{}()));
    auto fail = [&](Salvage::Step step) {
        fs::remove_all(work, ec);
        out.outcome = Salvage::Outcome::Failed;
        out.step = step;
        return out;
    };
    if (!fs::create_directory(work, ec)) return fail(Salvage::Step::WorkFolder);
    if (const auto step = fill_fresh(in, plan, layout, work); step != Salvage::Step::None) {
        return fail(step);
    }
    in.close();

    // The damaged file (with a journal it may have) steps aside, and the fresh one takes its place.
    const fs::path aside = damaged_name_for(path);
    fs::path journal = path;
    journal += ".journal";
    fs::rename(path, aside, ec);
    if (ec) return fail(Salvage::Step::SetAside);
    if (fs::exists(journal, ec)) {
        fs::path aside_journal = aside;
        aside_journal += ".journal";
        fs::rename(journal, aside_journal, ec);
    }
    fs::rename(work / path.filename(), path, ec);
    if (ec) {
        std::error_code back;
        fs::rename(aside, path, back);
        return fail(Salvage::Step::PutInPlace);
    }
    fs::remove_all(work, ec);
    out.outcome = Salvage::Outcome::Replaced;
    out.saved = plan.records;
    out.lost = plan.lost;
    out.aside = aside;
    return out;
}

}  // namespace rt::store
