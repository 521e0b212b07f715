// Reading and writing the records of an open file.
//
// Every operation starts under the file's gate (shared to read, exclusive to write) and first
// re-reads the fixed header: another open of the file, in this process or another, may have
// written since, and the header's generation says whether the key must be read again.

#include <algorithm>
#include <cstring>

#include "runtime/store/file_impl.h"
#include "runtime/store/key_edit.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/rollback_journal.h"
#include "runtime/store/shift.h"

namespace rt::store {
namespace {

// What is read of a file at a time: about a megabyte.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Up to this many records added at once find their places in the stored key one by one (some
// twenty record reads each on a large file); more have the key made again from every record.
constexpr std::uint32_t kPlacedOneByOne = 16;

std::uint32_t records_per_piece(std::uint32_t record_length) {
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, kPiece / record_length));
}

}  // namespace

std::uint64_t File::Impl::record_offset(std::uint32_t n) const {
    return std::uint64_t{header.header_size} + std::uint64_t{header.record_length} * (n - 1);
}

void File::Impl::set_key(std::vector<std::uint32_t> k) {
    key = std::move(k);
    rank.assign(key.size(), 0);
    for (std::uint32_t i = 0; i < key.size(); ++i) {
        if (key[i] >= 1 && key[i] <= rank.size()) rank[key[i] - 1] = i;
    }
}

void File::Impl::make_current(std::uint32_t n, std::span<const std::byte> record) {
    current_in_piece = false;
    current = static_cast<std::int32_t>(n);
    current_image.assign(record.begin(), record.end());
    current_generation = header.generation;
}

Outcome File::Impl::current_still_as_read(std::uint32_t n) {
    if (header.generation == current_generation) return Outcome::success();
    // Another open has written since: its change may have been this record, or an erase before
    // it that moved the next record under its number. Either way writing now would change an
    // event nobody asked to change.
    if (n == 0 || n > header.record_count) return Outcome::fail(kRecordChanged);
    std::vector<std::byte> now;
    if (auto o = read_record(n, now); !o.ok()) return o;
    const auto image = current_as_read();
    if (!std::equal(now.begin(), now.end(), image.begin(), image.end())) {
        return Outcome::fail(kRecordChanged);
    }
    current_generation = header.generation;
    return Outcome::success();
}

// The position just past `record` in the current order.
std::uint32_t File::Impl::position_after(std::uint32_t record) const {
    if (order == Order::Key && record >= 1 && record <= rank.size()) return rank[record - 1] + 1;
    return record;
}

Outcome File::Impl::read_records(FileHandle& h, std::uint32_t header_size, std::uint32_t first,
                                 std::uint32_t count, ReadBuffer& out) {
    // Sized, not cleared: the read fills it whole or the records are not used (a walk's piece
    // is read into the same memory each time, without clearing a megabyte first).
    out.resize(std::size_t{count} * layout.record_length);
    if (count == 0) return Outcome::success();
    const std::uint64_t at =
        std::uint64_t{header_size} + std::uint64_t{layout.record_length} * (first - 1);
    auto r = h.read_at(at, out);
    if (!r.ok()) return Outcome::system(r.error);
    if (r.value != out.size()) return Outcome::fail(kInvalidRecordDeclaration);
    return Outcome::success();
}

Outcome File::Impl::read_keys(FileHandle& h, std::uint32_t header_size, std::uint32_t first,
                              std::uint32_t count, std::vector<std::byte>& out) {
    // A piece at a time: the records of a large file are never all held.
    const std::size_t len = layout.record_length;
    const std::uint32_t per_piece = records_per_piece(layout.record_length);
    out.clear();
    out.reserve(std::size_t{count} * key_fields.record_length);
    ReadBuffer chunk;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t take = std::min(per_piece, count - done);
        if (auto o = read_records(h, header_size, first + done, take, chunk); !o.ok()) return o;
        for (std::uint32_t i = 0; i < take; ++i) {
            format::append_key(layout, std::span(chunk).subspan(i * len, len), out);
        }
        done += take;
    }
    return Outcome::success();
}

Outcome File::Impl::read_record(std::uint32_t n, std::vector<std::byte>& out) {
    out.assign(layout.record_length, std::byte{0});
    auto r = handle->read_at(record_offset(n), out);
    if (!r.ok()) return Outcome::system(r.error);
    // The header promised this record; a file cut short under us is no longer of its layout.
    if (r.value != out.size()) return Outcome::fail(kInvalidRecordDeclaration);
    return Outcome::success();
}

Outcome File::Impl::load_piece(std::uint32_t first) {
    // The walk costs one read per piece, and the memory of one.
    const std::uint32_t per_piece = records_per_piece(layout.record_length);
    drop_piece();
    const std::uint32_t count = std::min(per_piece, header.record_count - (first - 1));
    if (auto o = read_records(*handle, header.header_size, first, count, piece); !o.ok()) return o;
    piece_first = first;
    piece_count = count;
    return Outcome::success();
}

Outcome File::Impl::next_in_record_order(std::uint32_t n) {
    const std::size_t len = layout.record_length;
    std::vector<std::byte> alone;
    const std::byte* from = nullptr;
    Outcome o;
    if (!in_piece(n) && n > unreadable_through) {
        o = load_piece(n);
        if (!o.ok()) unreadable_through = n - 1 + records_per_piece(layout.record_length);
    }
    if (in_piece(n)) {
        from = piece.data() + std::size_t{n - piece_first} * len;
    } else {
        // The piece could not be read whole: this record on its own says what stands in the way.
        o = read_record(n, alone);
        if (o.ok()) from = alone.data();
    }
    if (!from) {
        // Past the record that cannot be read, so that a walk (eof, next) always ends; the
        // buffer keeps what it had and no record is current.
        ++position;
        current = 0;
        current_in_piece = false;
        return o;
    }
    std::copy(from, from + len, buffer.begin());
    if (from == alone.data()) {
        make_current(n, std::span(from, len));
    } else {
        current = static_cast<std::int32_t>(n);
        current_generation = header.generation;
        current_in_piece = true;
    }
    ++position;
    return Outcome::success();
}

Outcome File::Impl::piece_from(std::uint32_t n) {
    if (!in_piece(n) && n > unreadable_through) {
        if (load_piece(n).ok()) return Outcome::success();
        unreadable_through = n - 1 + records_per_piece(layout.record_length);
    }
    if (in_piece(n)) return Outcome::success();
    // The piece could not be read whole: this record on its own, as a piece of one.
    std::vector<std::byte> alone;
    if (auto o = read_record(n, alone); !o.ok()) return o;
    drop_piece();
    piece.assign(alone.begin(), alone.end());
    piece_first = n;
    piece_count = 1;
    return Outcome::success();
}

Outcome File::Impl::check_key_block(FileHandle& h, const format::FixedHeader& hd, bool every_page) {
    const std::uint32_t count = hd.record_count;
    const std::uint64_t at = format::records_end(hd);
    std::vector<std::byte> bytes;
    if (hd.version == format::kVersionPaged) {
        pages::Geometry g;
        std::uint64_t first = 0;
        std::vector<std::uint32_t> slots;
        if (auto o = read_directory(h, hd, g, first, slots); !o.ok()) return o;
        // The directory lists every slot once.
        std::vector<bool> listed(g.pages, false);
        for (std::uint32_t s : slots) {
            if (listed[s]) return Outcome::fail(kKeyMustBeRebuilt);
            listed[s] = true;
        }
        // The pages are checked by what reads them; all of them only when asked.
        if (!every_page) return Outcome::success();
        // Every page sound, full enough, and all of them holding one entry per record.
        const std::uint32_t per_read = static_cast<std::uint32_t>(kPiece / pages::kPageSize);
        std::uint64_t entries = 0;
        std::vector<std::uint32_t> page;
        for (std::uint32_t done = 0; done < g.pages;) {
            const std::uint32_t take = std::min(per_read, g.pages - done);
            bytes.resize(std::size_t{take} * pages::kPageSize);
            auto r = h.read_at(first + std::uint64_t{pages::kPageSize} * done, bytes);
            if (!r.ok()) return Outcome::system(r.error);
            if (r.value != bytes.size()) return Outcome::fail(kKeyMustBeRebuilt);
            for (std::uint32_t i = 0; i < take; ++i) {
                if (!pages::decode_page(std::span(bytes).subspan(std::size_t{i} * pages::kPageSize,
                                                                 pages::kPageSize),
                                        page) ||
                    (g.pages > 1 && page.size() < pages::kMinFill)) {
                    return Outcome::fail(kKeyMustBeRebuilt);
                }
                entries += page.size();
            }
            done += take;
        }
        if (entries != count) return Outcome::fail(kKeyMustBeRebuilt);
        return Outcome::success();
    }
    if (hd.key_block_size != format::key_block_bytes(count)) {
        return Outcome::fail(kKeyMustBeRebuilt);
    }
    const std::uint64_t body = format::key_block_bytes(count) - 4;
    std::uint32_t crc = 0;
    for (std::uint64_t done = 0; done < body;) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, body - done));
        bytes.assign(take, std::byte{0});
        auto r = h.read_at(at + done, bytes);
        if (!r.ok()) return Outcome::system(r.error);
        if (r.value != take) return Outcome::fail(kKeyMustBeRebuilt);
        if (done == 0 && (std::memcmp(bytes.data(), format::kKeyMagic, 4) != 0 ||
                          format::get_u32(bytes, 4) != count)) {
            return Outcome::fail(kKeyMustBeRebuilt);
        }
        crc = format::crc32(bytes, crc);
        done += take;
    }
    bytes.assign(4, std::byte{0});
    auto r = h.read_at(at + body, bytes);
    if (!r.ok()) return Outcome::system(r.error);
    if (r.value != 4 || format::get_u32(bytes, 0) != crc) return Outcome::fail(kKeyMustBeRebuilt);
    return Outcome::success();
}

Outcome File::Impl::walk_key(FileHandle& h, const format::FixedHeader& hd,
                             const std::function<Outcome(std::span<const std::uint32_t>)>& each) {
    const std::uint32_t count = hd.record_count;
    const std::uint64_t at = format::records_end(hd);
    std::vector<std::byte> bytes;
    std::vector<std::uint32_t> entries;
    if (hd.version == format::kVersionPaged) {
        pages::Geometry g;
        std::uint64_t first = 0;
        std::vector<std::uint32_t> slots;
        if (auto o = read_directory(h, hd, g, first, slots); !o.ok()) return o;
        std::uint64_t seen = 0;
        bytes.assign(pages::kPageSize, std::byte{0});
        for (std::uint32_t s : slots) {
            auto r = h.read_at(first + std::uint64_t{pages::kPageSize} * s, bytes);
            if (!r.ok()) return Outcome::system(r.error);
            if (r.value != bytes.size() || !pages::decode_page(bytes, entries) ||
                (g.pages > 1 && entries.size() < pages::kMinFill)) {
                return Outcome::fail(kKeyMustBeRebuilt);
            }
            seen += entries.size();
            if (seen > count) return Outcome::fail(kKeyMustBeRebuilt);
            if (auto o = each(entries); !o.ok()) return o;
        }
        if (seen != count) return Outcome::fail(kKeyMustBeRebuilt);
        return Outcome::success();
    }
    constexpr std::uint32_t kEntries = kPiece / 4;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t take = std::min(kEntries, count - done);
        bytes.assign(std::size_t{take} * 4, std::byte{0});
        auto r = h.read_at(at + 8 + std::uint64_t{done} * 4, bytes);
        if (!r.ok()) return Outcome::system(r.error);
        if (r.value != bytes.size()) return Outcome::fail(kKeyMustBeRebuilt);
        entries.resize(take);
        for (std::uint32_t i = 0; i < take; ++i) entries[i] = format::get_u32(bytes, 4 * i);
        if (auto o = each(entries); !o.ok()) return o;
        done += take;
    }
    return Outcome::success();
}

void File::Impl::write_whole_key(journal::Change& c, format::FixedHeader& nh,
                                 std::span<const std::uint32_t> key) {
    auto fresh = pages::lay_out(key);
    const std::uint64_t end = format::records_end(nh);
    nh.version = format::kVersionPaged;
    nh.key_block_size = static_cast<std::uint32_t>(pages::area_bytes(fresh.geometry));
    c.new_size = end + nh.key_block_size;
    c.writes.push_back({end, std::move(fresh.bytes)});
}

Outcome File::Impl::read_key(const format::FixedHeader& hd, std::vector<std::uint32_t>& out) {
    if (hd.version != format::kVersionPaged) {
        if (auto o = check_key_block(*handle, hd, true); !o.ok()) return o;
    }
    std::vector<std::uint32_t> k;
    k.reserve(hd.record_count);
    auto o = walk_key(*handle, hd, [&](std::span<const std::uint32_t> entries) {
        k.insert(k.end(), entries.begin(), entries.end());
        return Outcome::success();
    });
    if (!o.ok()) return o;
    out = std::move(k);
    return Outcome::success();
}

Outcome File::Impl::place_in_key(std::span<const std::byte> incoming, std::uint32_t count,
                                 std::vector<std::uint32_t>& out) {
    const std::uint32_t n = header.record_count;
    if (key_loaded) {
        out = key;
    } else if (auto o = read_key(header, out); !o.ok()) {
        return o;
    }
    out.reserve(std::size_t{n} + count);
    const std::size_t len = layout.record_length;
    std::vector<std::byte> probe;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto mine = incoming.subspan(std::size_t{i} * len, len);
        // Past every record whose key is not greater: equal keys keep their record order, and
        // the new record comes after every record that stands.
        std::size_t lo = 0;
        std::size_t hi = out.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const std::uint32_t r = out[mid];
            std::span<const std::byte> theirs;
            if (r == 0 || r > n + i) return Outcome::fail(kKeyMustBeRebuilt);
            if (r > n) {
                theirs = incoming.subspan(std::size_t{r - n - 1} * len, len);
            } else {
                if (auto o = read_record(r, probe); !o.ok()) return o;
                theirs = probe;
            }
            if (format::compare_keys(layout, theirs, mine) <= 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(lo), n + 1 + i);
    }
    return Outcome::success();
}

Outcome File::Impl::check_key_order() {
    const std::uint32_t n = header.record_count;
    if (auto o = check_key_block(*handle, header, true); !o.ok()) return o;
    // One bit per record says which the key has listed: a key must list each once.
    std::vector<bool> seen(std::size_t{n} + 1, false);
    const std::size_t len = layout.record_length;
    std::vector<std::byte> before(len);
    std::vector<std::byte> here(len);
    std::uint32_t previous = 0;
    return walk_key(*handle, header, [&](std::span<const std::uint32_t> entries) {
        for (std::uint32_t rec : entries) {
            if (rec == 0 || rec > n || seen[rec]) return Outcome::fail(kKeyMustBeRebuilt);
            seen[rec] = true;
            if (auto o = read_record(rec, here); !o.ok()) return o;
            if (previous != 0) {
                const int c = format::compare_keys(layout, before, here);
                if (c > 0 || (c == 0 && previous > rec)) return Outcome::fail(kKeyMustBeRebuilt);
            }
            std::swap(before, here);
            previous = rec;
        }
        return Outcome::success();
    });
}

Outcome File::Impl::ensure_key() {
    if (!keyed() || key_loaded) return Outcome::success();
    std::vector<std::uint32_t> k;
    if (auto o = read_key(header, k); !o.ok()) return o;
    // A key that passes its checksum must still order these very records (one changed behind
    // the store's back would put a walk in key order out of order).
    {
        const std::uint32_t n = header.record_count;
        std::vector<std::byte> keys;  // let go before the key's inverse is made
        if (auto o = read_keys(*handle, header.header_size, 1, n, keys); !o.ok()) return o;
        if (!format::key_matches(key_fields, keys, n, k)) {
            // As a key found damaged at open: record order only, no change, until it is rebuilt.
            key_unsound = true;
            return Outcome::fail(kKeyMustBeRebuilt);
        }
    }
    set_key(std::move(k));
    key_loaded = true;
    return Outcome::success();
}

Outcome File::Impl::refresh() {
    std::vector<std::byte> fixed(format::kFixedHeaderSize);
    auto r = handle->read_at(0, fixed);
    if (!r.ok()) return Outcome::system(r.error);
    auto hd = format::decode_fixed(std::span(fixed).first(r.value));
    if (!hd || hd->kind != header.kind || hd->header_size != header.header_size ||
        hd->record_length != header.record_length) {
        return Outcome::fail(kInvalidRecordDeclaration);
    }
    // A file cut short behind the store's back no longer holds what its header promises: no
    // operation may trust it, and eof() then ends any walk.
    auto size = handle->size();
    if (!size.ok()) return Outcome::system(size.error);
    const std::uint64_t records_end =
        std::uint64_t{hd->header_size} + std::uint64_t{hd->record_length} * hd->record_count;
    if (size.value < records_end) return Outcome::fail(kInvalidRecordDeclaration);
    const bool changed =
        hd->generation != header.generation || hd->record_count != header.record_count;
    if (!changed && !must_reload) return Outcome::success();
    const std::uint32_t n = hd->record_count;
    drop_piece();
    unreadable_through = 0;
    if (keyed() && key_loaded) {
        // The key as the new header places it: another writer may have moved it to pages.
        header.record_count = n;
        std::vector<std::uint32_t> k;
        if (auto o = read_key(*hd, k); !o.ok()) return o;
        set_key(std::move(k));
    }
    header = *hd;
    must_reload = false;
    if (!changed) return Outcome::success();
    // Records may have come or gone: keep what still exists, stay just past the current record.
    if (current > 0 && static_cast<std::uint32_t>(current) > n) current = 0;
    if (current > 0) {
        position = position_after(static_cast<std::uint32_t>(current));
    } else {
        position = std::min(position, n);
    }
    return Outcome::success();
}

// Takes the gate and brings the file's state up to date, rolling back first the change of a
// writer that died half-way (its journal still lies beside the file).
Outcome File::Impl::enter(GateGuard& guard, bool exclusive) {
    if (auto g = take_gate(*handle, exclusive, guard); !g.ok()) return g;
    if (exclusive) {
        auto present = journal::present(fs(), data_path);
        if (!present.ok()) return Outcome::system(present.error);
        if (present.value) {
            if (auto e = journal::recover(fs(), *handle, data_path, largest_journal()); !e.ok()) {
                return Outcome::system(e);
            }
        }
        return refresh();
    }
    // A writer that died half-way leaves a new generation over half its change, and its journal:
    // when the header has moved on, look for one before trusting what it says.
    const auto seen = header.generation;
    const bool reloading = must_reload;
    Outcome o = refresh();
    if (o.ok() && header.generation == seen && !reloading) return o;
    auto present = journal::present(fs(), data_path);
    if (!present.ok() || !present.value) return o;
    guard.release();
    if (access.write) {
        if (auto g = take_gate(*handle, true, guard); !g.ok()) return g;
        if (auto e = journal::recover(fs(), *handle, data_path, largest_journal()); !e.ok()) {
            return Outcome::system(e);
        }
        guard.release();
    } else if (auto r = recover_before_open(); !r.ok()) {
        return r;
    }
    if (auto g = take_gate(*handle, false, guard); !g.ok()) return g;
    return refresh();
}

std::function<Outcome(std::uint32_t, bool&)> File::Impl::stands_before(
    std::uint32_t record, std::span<const std::byte> image, std::span<const std::byte> incoming,
    std::uint32_t first_incoming) {
    // Record `e` of the file, or one of `incoming` (numbered from first_incoming on) not yet in it.
    return [this, record, image, incoming, first_incoming](std::uint32_t e, bool& before) {
        const std::size_t len = layout.record_length;
        std::span<const std::byte> theirs;
        if (e == 0) return Outcome::fail(kKeyMustBeRebuilt);
        if (first_incoming != 0 && e >= first_incoming) {
            const std::size_t i = e - first_incoming;
            if (i >= incoming.size() / len) return Outcome::fail(kKeyMustBeRebuilt);
            theirs = incoming.subspan(i * len, len);
        } else {
            if (e > header.record_count) return Outcome::fail(kKeyMustBeRebuilt);
            if (auto o = read_record(e, probe_); !o.ok()) return o;
            theirs = probe_;
        }
        const int c = format::compare_keys(layout, theirs, image);
        before = c < 0 || (c == 0 && e < record);
        return Outcome::success();
    };
}

Outcome File::Impl::do_put() {
    const auto cur = static_cast<std::uint32_t>(current);
    GateGuard guard;
    if (auto o = enter(guard, true); !o.ok()) return o;
    const std::uint32_t n = header.record_count;
    if (auto o = current_still_as_read(cur); !o.ok()) return o;
    if (cur == 0 || cur > n) return Outcome::fail(kRecordNotAvailable);

    std::vector<std::byte> incoming(buffer.begin(), buffer.end());
    format::FixedHeader nh = header;
    nh.generation = header.generation + 1;
    journal::Change c;
    c.generation_before = header.generation;
    c.generation_after = nh.generation;
    c.new_size = format::file_size(header);
    c.writes.push_back({record_offset(cur), incoming});

    std::vector<std::uint32_t> new_key;
    bool key_changed = false;
    if (keyed()) {
        // As read, and still so on disk (checked above): no need to read it again.
        const auto as_read = current_as_read();
        const std::vector<std::byte> old(as_read.begin(), as_read.end());
        key_changed = format::compare_keys(layout, old, incoming) != 0;
        bool done = !key_changed && header.version == format::kVersionPaged;
        if (key_changed && header.version == format::kVersionPaged) {
            // Out of its place in the key, into its new one: two pages at most, and the directory.
            KeyEditor ed(*handle, header);
            bool found = false;
            Outcome o = ed.start();
            if (o.ok()) o = ed.remove(cur, stands_before(cur, old, {}, 0), found);
            if (o.ok() && found) o = ed.insert(cur, stands_before(cur, incoming, {}, 0));
            if (!o.ok()) return o;
            done = found && ed.finish(c, nh);
        }
        if (key_changed && (!done || key_loaded)) {
            // The key made again from the records, as they will be: it may not have ordered them.
            std::vector<std::byte> keys;
            if (auto o = read_keys(*handle, header.header_size, 1, n, keys); !o.ok()) return o;
            std::vector<std::byte> mine;
            format::append_key(layout, incoming, mine);
            std::copy(mine.begin(), mine.end(),
                      keys.begin() + static_cast<std::ptrdiff_t>(std::size_t{cur - 1} *
                                                                 key_fields.record_length));
            new_key = format::build_key(key_fields, keys, n);
        } else if (!done) {
            // A version-1 file: its key moves to pages with this first write.
            if (auto o = read_key(header, new_key); !o.ok()) return o;
        }
        if (!done) write_whole_key(c, nh, new_key);
    }
    c.writes.insert(c.writes.begin(), {0, format::encode_fixed(nh)});
    drop_piece();
    if (auto e = journal::commit(fs(), *handle, data_path, c); !e.ok()) return Outcome::system(e);
    header = nh;
    if (key_changed && key_loaded) set_key(std::move(new_key));
    make_current(cur, incoming);
    position = position_after(cur);
    return Outcome::success();
}

Outcome File::Impl::do_add() { return do_add_all(buffer); }

Outcome File::Impl::do_add_all(std::span<const std::byte> records) {
    const std::size_t len = layout.record_length;
    const std::uint32_t count = static_cast<std::uint32_t>(records.size() / len);
    GateGuard guard;
    if (auto o = enter(guard, true); !o.ok()) return o;
    const std::uint32_t n = header.record_count;
    // More would make a file that no store opens again.
    if (!format::count_fits(header.record_length, std::uint64_t{n} + count)) {
        return full_file();
    }
    std::vector<std::byte> incoming(records.begin(), records.end());
    format::FixedHeader nh = header;
    nh.generation = header.generation + 1;
    nh.record_count = n + count;
    journal::Change c;
    c.generation_before = header.generation;
    c.generation_after = nh.generation;
    c.new_size = format::records_end(nh);
    c.writes.push_back({record_offset(n + 1), incoming});
    std::vector<std::uint32_t> new_key;
    if (keyed()) {
        bool done = false;
        if (header.version == format::kVersionPaged && count <= kPlacedOneByOne) {
            // Each new record into the page its key puts it in.
            KeyEditor ed(*handle, header);
            Outcome o = ed.start();
            for (std::uint32_t i = 0; i < count && o.ok(); ++i) {
                o = ed.insert(n + 1 + i,
                              stands_before(n + 1 + i, std::span(incoming).subspan(i * len, len),
                                            incoming, n + 1));
            }
            if (o.ok()) o = ed.records_end_at(format::records_end(nh));
            if (!o.ok()) return o;
            done = ed.finish(c, nh);
        }
        if (count <= kPlacedOneByOne && (!done || key_loaded)) {
            if (auto o = place_in_key(incoming, count, new_key); !o.ok()) return o;
        } else if (!done) {
            std::vector<std::byte> keys;
            if (auto o = read_keys(*handle, header.header_size, 1, n, keys); !o.ok()) return o;
            keys.reserve(keys.size() + std::size_t{count} * key_fields.record_length);
            for (std::uint32_t i = 0; i < count; ++i) {
                format::append_key(layout, std::span(incoming).subspan(i * len, len), keys);
            }
            new_key = format::build_key(key_fields, keys, n + count);
        }
        if (!done) write_whole_key(c, nh, new_key);
    }
    c.writes.insert(c.writes.begin(), {0, format::encode_fixed(nh)});
    drop_piece();
    if (auto e = journal::commit(fs(), *handle, data_path, c); !e.ok()) return Outcome::system(e);
    header = nh;
    if (key_loaded) set_key(std::move(new_key));
    std::copy(incoming.end() - static_cast<std::ptrdiff_t>(len), incoming.end(), buffer.begin());
    make_current(n + count, std::span(incoming).last(len));
    position = position_after(n + count);
    return Outcome::success();
}

Outcome File::Impl::do_erase() {
    const auto cur = static_cast<std::uint32_t>(current);
    GateGuard guard;
    if (auto o = enter(guard, true); !o.ok()) return o;
    const std::uint32_t n = header.record_count;
    if (auto o = current_still_as_read(cur); !o.ok()) return o;
    if (cur == 0 || cur > n) return Outcome::fail(kRecordNotAvailable);
    // Later records move down one place, so record order stays as it was: a piece at a time.
    if (cur < n) return erase_moving(cur);

    // The last record: nothing moves.
    format::FixedHeader nh = header;
    nh.generation = header.generation + 1;
    nh.record_count = n - 1;
    journal::Change c;
    c.generation_before = header.generation;
    c.generation_after = nh.generation;
    c.new_size = format::records_end(nh);
    std::vector<std::uint32_t> new_key;
    if (keyed()) {
        bool done = false;
        if (cur == n && header.version == format::kVersionPaged) {
            // The last record: no other is renumbered, so only its page changes.
            const auto as_read = current_as_read();
            const std::vector<std::byte> last(as_read.begin(), as_read.end());
            KeyEditor ed(*handle, header);
            bool found = false;
            Outcome o = ed.start();
            if (o.ok()) o = ed.remove(cur, stands_before(cur, last, {}, 0), found);
            if (o.ok() && found) o = ed.records_end_at(format::records_end(nh));
            if (!o.ok()) return o;
            done = found && ed.finish(c, nh);
        }
        if (!done || key_loaded) {
            // The key as stored, without the order check: what the erase keeps of it is its order.
            std::vector<std::uint32_t> old_key;
            if (key_loaded) {
                old_key = key;
            } else if (auto o = read_key(header, old_key); !o.ok()) {
                return o;
            }
            new_key.reserve(n - 1);
            for (std::uint32_t r : old_key) {
                if (r != cur) new_key.push_back(r > cur ? r - 1 : r);
            }
        }
        if (!done) write_whole_key(c, nh, new_key);
    }
    c.writes.insert(c.writes.begin(), {0, format::encode_fixed(nh)});
    drop_piece();
    if (auto e = journal::commit(fs(), *handle, data_path, c); !e.ok()) return Outcome::system(e);

    std::uint32_t erased_at = order == Order::Key ? rank[cur - 1] : cur - 1;
    if (erased_at < position) --position;
    header = nh;
    if (key_loaded) set_key(std::move(new_key));
    current = 0;
    return Outcome::success();
}

Outcome File::Impl::erase_moving(std::uint32_t cur) {
    const std::uint32_t n = header.record_count;
    format::FixedHeader nh = header;
    // One generation while the records move, one more once the change is made (shift.h).
    nh.generation = header.generation + 2;
    nh.record_count = n - 1;
    shift::Plan p;
    p.generation_before = header.generation;
    p.generation_after = nh.generation;
    p.from = record_offset(cur);
    p.length = std::uint64_t{n - cur} * layout.record_length;
    p.distance = layout.record_length;
    std::vector<std::uint32_t> new_key;
    if (keyed()) {
        if (header.version != format::kVersionPaged) {
            if (auto o = check_key_block(*handle, header, true); !o.ok()) return o;
        }
        // Laid out anew as it is written: every later record's number changes.
        nh.version = format::kVersionPaged;
        nh.key_block_size =
            static_cast<std::uint32_t>(pages::area_bytes(pages::LayOutStream(n - 1).geometry()));
        p.key_at = format::records_end(nh);
        p.key_length = nh.key_block_size;
        const format::FixedHeader old = header;
        p.key = [this, cur, n, old](const shift::Sink& put) -> Outcome {
            pages::LayOutStream lay(n - 1);
            std::vector<std::byte> page;
            bool full = false;
            Outcome o = walk_key(*handle, old, [&](std::span<const std::uint32_t> entries) {
                for (std::uint32_t r : entries) {
                    if (r == cur) continue;
                    if (r == 0 || r > n || !lay.add(r > cur ? r - 1 : r, page, full)) {
                        return Outcome::fail(kKeyMustBeRebuilt);
                    }
                    if (!full) continue;
                    if (auto e = put(page); !e.ok()) return Outcome::system(e);
                }
                return Outcome::success();
            });
            if (!o.ok()) return o;
            // A key that did not list the record erased does not order the records.
            if (!lay.complete()) return Outcome::fail(kKeyMustBeRebuilt);
            return Outcome::system(put(lay.directory()));
        };
        if (key_loaded) {
            new_key.reserve(n - 1);
            for (std::uint32_t r : key) {
                if (r != cur) new_key.push_back(r > cur ? r - 1 : r);
            }
        }
    }
    p.new_size = format::file_size(nh);
    p.header = format::encode_fixed(nh);
    drop_piece();
    bool begun = false;
    Outcome o;
    try {
        o = shift::run(fs(), *handle, data_path, p, begun);
    } catch (...) {
        if (begun) current = 0;
        throw;
    }
    if (!o.ok()) {
        // Once begun, the change is made or will be from its journal: the record is gone. Read
        // all again.
        if (begun) current = 0;
        must_reload = true;
        return o;
    }
    std::uint32_t erased_at = order == Order::Key ? rank[cur - 1] : cur - 1;
    if (erased_at < position) --position;
    header = nh;
    if (key_loaded) set_key(std::move(new_key));
    current = 0;
    return Outcome::success();
}

// --- File: the public record operations

void File::get(std::int32_t record_number) {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        GateGuard guard;
        if (auto o = m.enter(guard, false); !o.ok()) return m.report(o);
        if (record_number < 1 ||
            static_cast<std::uint32_t>(record_number) > m.header.record_count) {
            return m.report(Outcome::fail(kRecordNotAvailable));
        }
        const auto n = static_cast<std::uint32_t>(record_number);
        std::vector<std::byte> rec;
        if (auto o = m.read_record(n, rec); !o.ok()) return m.report(o);
        std::copy(rec.begin(), rec.end(), m.buffer.begin());
        m.make_current(n, rec);
        m.position = m.position_after(n);
        m.report(Outcome::success());
    });
}

void File::set(Order order) {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        if (order == Order::Key && !m.keyed()) return m.report(Outcome::fail(kInvalidFunction));
        if (order == Order::Key && m.key_unsound) {
            return m.report(Outcome::fail(kKeyMustBeRebuilt));
        }
        if (order == Order::Key && !m.key_loaded) {
            GateGuard guard;
            if (auto o = m.enter(guard, false); !o.ok()) return m.report(o);
            if (auto o = m.ensure_key(); !o.ok()) return m.report(m.noting_key_damage(o));
        }
        m.order = order;
        m.position = 0;
        m.report(Outcome::success());
    });
}

void File::check_key() {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        if (!m.keyed()) return m.report(Outcome::fail(kInvalidFunction));
        if (m.key_unsound) return m.report(Outcome::fail(kKeyMustBeRebuilt));
        GateGuard guard;
        if (auto o = m.enter(guard, false); !o.ok()) return m.report(o);
        Outcome o = m.check_key_order();
        // Found wrong, as set(Order::Key) would have found it: record order only, no change.
        if (o.code == kKeyMustBeRebuilt) m.key_unsound = true;
        m.report(o);
    });
}

bool File::eof() {
    auto& m = *impl_;
    return m.guard_or(true, [&] {
        if (!m.handle) {
            m.report(Outcome::fail(kFileNotOpen));
            return true;
        }
        // Within the piece in hand a record follows; the file is looked at again when the walk
        // comes to the piece's end.
        if (m.order == Order::Record && m.in_piece(m.position + 1)) return false;
        GateGuard guard;
        if (auto o = m.enter(guard, false); !o.ok()) {
            m.report(o);
            return true;
        }
        return m.position >= m.header.record_count;
    });
}

void File::next() {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        const std::uint32_t n = m.position + 1;
        if (m.order == Order::Record && m.in_piece(n)) {
            m.report(m.next_in_record_order(n));
            return;
        }
        GateGuard guard;
        if (auto o = m.enter(guard, false); !o.ok()) return m.report(o);
        if (m.position >= m.header.record_count) {
            return m.report(Outcome::fail(kRecordNotAvailable));
        }
        if (m.order == Order::Record) return m.report(m.next_in_record_order(n));
        const std::uint32_t k = m.key[m.position];
        std::vector<std::byte> rec;
        if (auto o = m.read_record(k, rec); !o.ok()) {
            // Past the record that cannot be read, so that a walk (eof, next) always ends; the
            // buffer keeps what it had and no record is current.
            ++m.position;
            m.current = 0;
            return m.report(o);
        }
        std::copy(rec.begin(), rec.end(), m.buffer.begin());
        m.make_current(k, rec);
        ++m.position;
        m.report(Outcome::success());
    });
}

File::Piece File::next_piece() {
    auto& m = *impl_;
    return m.guard_or(Piece{}, [&]() -> Piece {
        if (!m.handle) {
            m.report(Outcome::fail(kFileNotOpen));
            return {};
        }
        if (m.order != Order::Record) {
            m.report(Outcome::fail(kInvalidFunction));
            return {};
        }
        // The file is looked at again when the walk leaves the piece in hand, as next() does.
        GateGuard guard;
        if (!m.in_piece(m.position + 1)) {
            if (auto o = m.enter(guard, false); !o.ok()) {
                m.report(o);
                return {};
            }
        }
        const std::uint32_t n = m.position + 1;
        if (m.position >= m.header.record_count) {
            m.report(Outcome::fail(kRecordNotAvailable));
            return {};
        }
        if (auto o = m.piece_from(n); !o.ok()) {
            // Past the record that cannot be read, so that a walk (eof, next_piece) always ends.
            ++m.position;
            m.current = 0;
            m.current_in_piece = false;
            m.report(o);
            return {};
        }
        const std::size_t len = m.layout.record_length;
        Piece p;
        p.first = n;
        p.count = m.piece_first + m.piece_count - n;
        p.records = std::span<const std::byte>(m.piece).subspan(
            std::size_t{n - m.piece_first} * len, std::size_t{p.count} * len);
        m.position += p.count;
        // The buffer is not this piece's: no record stands for it until take().
        m.drop_piece_current();
        m.report(Outcome::success());
        return p;
    });
}

void File::take(std::int32_t record_number) {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        if (record_number < 1 || !m.in_piece(static_cast<std::uint32_t>(record_number)) ||
            static_cast<std::uint32_t>(record_number) > m.position) {
            return m.report(Outcome::fail(kRecordNotAvailable));
        }
        const auto n = static_cast<std::uint32_t>(record_number);
        const std::size_t len = m.layout.record_length;
        const std::byte* from = m.piece.data() + std::size_t{n - m.piece_first} * len;
        std::copy(from, from + len, m.buffer.begin());
        m.current = record_number;
        m.current_generation = m.header.generation;
        m.current_in_piece = true;
        m.report(Outcome::success());
    });
}

void File::put() {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        if (!m.access.write) return m.report(Outcome::fail(kAccessDenied));
        if (m.key_unsound) return m.report(Outcome::fail(kKeyMustBeRebuilt));
        if (m.current == 0) return m.report(Outcome::fail(kRecordNotAvailable));
        m.report(m.noting_key_damage(m.do_put()));
    });
}

void File::add() {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        if (!m.access.write) return m.report(Outcome::fail(kAccessDenied));
        if (m.key_unsound) return m.report(Outcome::fail(kKeyMustBeRebuilt));
        m.report(m.noting_key_damage(m.do_add()));
    });
}

std::optional<Outcome> File::Impl::refuse_records(std::span<const std::byte> records) const {
    if (!handle) return Outcome::fail(kFileNotOpen);
    if (!access.write) return Outcome::fail(kAccessDenied);
    if (key_unsound) return Outcome::fail(kKeyMustBeRebuilt);
    const std::size_t len = layout.record_length;
    if (len == 0 || records.size() % len != 0) return Outcome::fail(kInvalidParameter);
    if (records.empty()) return Outcome::success();
    // More than the store can ever count is a full file, as add() says of one more.
    if (records.size() / len > format::max_count(layout.record_length)) return full_file();
    return std::nullopt;
}

void File::add_all(std::span<const std::byte> records) {
    auto& m = *impl_;
    m.guard([&] {
        if (auto refused = m.refuse_records(records)) return m.report(*refused);
        m.report(m.noting_key_damage(m.do_add_all(records)));
    });
}

void File::erase() {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        if (!m.access.write) return m.report(Outcome::fail(kAccessDenied));
        if (m.key_unsound) return m.report(Outcome::fail(kKeyMustBeRebuilt));
        if (m.current == 0) return m.report(Outcome::fail(kRecordNotAvailable));
        m.report(m.noting_key_damage(m.do_erase()));
    });
}

std::int32_t File::records() {
    auto& m = *impl_;
    return m.guard_or(std::int32_t{0}, [&] {
        if (!m.handle) {
            m.report(Outcome::fail(kFileNotOpen));
            return std::int32_t{0};
        }
        GateGuard guard;
        if (auto o = m.enter(guard, false); !o.ok()) {
            m.report(o);
            return std::int32_t{0};
        }
        m.report(Outcome::success());
        return static_cast<std::int32_t>(m.header.record_count);
    });
}

}  // namespace rt::store
