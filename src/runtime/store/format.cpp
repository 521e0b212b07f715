/*
 * Turns a declared layout into the bytes of a store file and checks such bytes when they come
 * back. A file holds a fixed header, a description of fields and key, the records and, for the
 * keyed kind, a key area. A layout has to pass check_layout first, because the encoders narrow
 * lengths and counts without looking. encode_header joins description and fixed header;
 * decode_fixed and description_matches test the two parts separately. Keys are lists of record
 * numbers counted from 1, which build_key makes and key_matches verifies by the same order.
 */
#include "runtime/store/format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>

#include "runtime/store/key_pages.h"

namespace rt::store::format {
namespace {

// Appends little-endian values and short texts to a byte vector.
class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(static_cast<std::byte>(v)); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v & 0xFF));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    // Lowest byte first: 0x12345678 goes out as 78 56 34 12, whatever the byte order of the
    // machine.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
    // The length has one byte. A text of 256 characters would be given length 0 and still be
    // written whole, which check_layout prevents by its limit of 255.
    void str8(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        for (char c : s) out_.push_back(static_cast<std::byte>(c));
    }
    // A reference to the vector itself, so it stays good while more is written, and the encoders
    // can checksum the bytes so far and then append the sum.
    std::vector<std::byte>& bytes() { return out_; }

private:
    std::vector<std::byte> out_;
};

// Reads the same back; any read past the end marks the reader failed.
class Reader {
public:
    explicit Reader(std::span<const std::byte> b) : b_(b) {}
    // Past the end it gives 0 and sets a mark that stays set, so callers can read several values
    // and ask failed() once before they trust them.
    std::uint8_t u8() {
        if (at_ >= b_.size()) {
            failed_ = true;
            return 0;
        }
        return std::to_integer<std::uint8_t>(b_[at_++]);
    }
    // Two statements fix which byte is read first; within one expression the language would leave
    // the order open.
    std::uint16_t u16() {
        std::uint16_t lo = u8();
        std::uint16_t hi = u8();
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{u8()} << (8 * i);
        return v;
    }
    // Steps over the text without reading it. If the length byte says 5 and 3 bytes are left, the
    // reader is marked failed and put at the end, so at_ does not pass the size.
    void skip_str8() {
        std::size_t n = u8();
        if (b_.size() - std::min(at_, b_.size()) < n) {
            failed_ = true;
            at_ = b_.size();
        } else {
            at_ += n;
        }
    }
    bool failed() const { return failed_; }
    bool at_end() const { return at_ == b_.size(); }

private:
    std::span<const std::byte> b_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Takes 21 to 7E hex, so blanks are refused too, less the characters that Windows bars from file
// names.
bool name_char_ok(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u > 0x7E) return false;
    return std::strchr("<>:\"/\\|?*", c) == nullptr;
}

// Gives the position in declared order; if two fields bear the same name, the first is found.
std::optional<std::size_t> field_index(const Layout& layout, const std::string& name) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (layout.fields[i].name == name) return i;
    }
    return std::nullopt;
}

std::int32_t get_i32(std::span<const std::byte> b, std::size_t at) noexcept {
    return static_cast<std::int32_t>(get_u32(b, at));
}

}  // namespace

// Returns the first reason for refusal, or nullopt if the layout is good. The other functions
// build on what is checked here: lengths that fit their bytes, fields inside the record, key
// components that exist.
std::optional<std::string> check_layout(const Layout& l) {
    // The name becomes a file name in the store's folder: nothing that could leave it or that
    // Windows would refuse or read differently.
    if (l.name.empty() || l.name.size() > 64) return "the name must have 1 to 64 characters";
    if (!std::all_of(l.name.begin(), l.name.end(), name_char_ok) || l.name.front() == '.' ||
        l.name.back() == '.') {
        return "the name must be printable ASCII without path characters";
    }
    if (l.prefix.size() > 255 || l.key_name.size() > 255) return "prefix or key name too long";
    if (l.kind != Kind::Plain && l.kind != Kind::Keyed) return "unknown kind";
    if (l.record_length == 0 || l.record_length > kMaxRecordLength) return "bad record length";
    // The description stores the field count in two bytes, and key components as two-byte field
    // indices.
    if (l.fields.size() > 0xFFFF) return "too many fields";
    for (const auto& f : l.fields) {
        if (f.name.size() > 255) return "field name too long";
        if (f.type != FieldType::Long && f.type != FieldType::Text) return "unknown field type";
        // The offset is tested first so that the subtraction cannot wrap. With a record length of
        // 100, offset 96 and size 8 are refused, as 8 is more than the 4 bytes left; a sum of
        // offset and size could overflow and pass.
        if (f.size == 0 || f.offset > l.record_length || f.size > l.record_length - f.offset) {
            return "field " + f.name + " lies outside the record";
        }
        // Comparison reads a LONG as exactly four bytes.
        if (f.type == FieldType::Long && f.size != 4) return "field " + f.name + " is no LONG";
    }
    if (l.kind == Kind::Plain && !l.key.empty()) return "the plain kind has no key";
    if (l.kind == Kind::Keyed && (l.key.empty() || l.key.size() > 255)) {
        return "the keyed kind needs 1 to 255 key components";
    }
    for (const auto& k : l.key) {
        // Later lookups fall back to field 0 for an unknown name, which would quietly use the
        // wrong field; this test keeps that from happening.
        if (!field_index(l, k)) return "key component " + k + " is no field";
    }
    // Comes last because encoding narrows lengths and counts that the tests above have bounded.
    if (encode_description(l).size() > kMaxDescriptionSize) return "declaration too large";
    return std::nullopt;
}

// Order matters, as description_matches reads the same sequence back: three texts, the field
// count, type, offset, size and name of each field, then the key.
std::vector<std::byte> encode_description(const Layout& l) {
    Writer w;
    w.str8(l.name);
    w.str8(l.prefix);
    w.str8(l.key_name);
    w.u16(static_cast<std::uint16_t>(l.fields.size()));
    for (const auto& f : l.fields) {
        w.u8(static_cast<std::uint8_t>(f.type));
        w.u32(f.offset);
        w.u32(f.size);
        w.str8(f.name);
    }
    w.u8(static_cast<std::uint8_t>(l.key.size()));
    // Components are stored as positions in the field list, not as names.
    for (const auto& k : l.key) w.u16(static_cast<std::uint16_t>(field_index(l, k).value_or(0)));
    return std::move(w.bytes());
}

// The order of the writes is the file format: 8 bytes of magic, version at 8, kind at 10, a
// reserved zero at 11, then seven 32-bit values from 12 to 40. decode_fixed must read in the same
// order.
std::vector<std::byte> encode_fixed(const FixedHeader& h) {
    Writer w;
    for (char c : kMagic) w.u8(static_cast<std::uint8_t>(c));
    w.u16(h.version);
    w.u8(static_cast<std::uint8_t>(h.kind));
    w.u8(0);
    w.u32(h.header_size);
    w.u32(h.record_length);
    w.u32(h.record_count);
    w.u32(h.generation);
    w.u32(h.key_block_size);
    w.u32(h.description_size);
    w.u32(h.description_crc);
    auto& b = w.bytes();
    // The zeros are filled in before the checksum is taken, so it covers them as well; the
    // checksum itself takes the last four bytes.
    b.resize(kFixedHeaderSize - 4, std::byte{0});
    std::uint32_t c = crc32(b);
    w.u32(c);
    // The name is a reference to the writer's member, so without the move the vector would be
    // copied.
    return std::move(b);
}

// Gives the bytes from the start of the file up to the first record. For the plain kind, version
// and key size stay as FixedHeader sets them.
std::vector<std::byte> encode_header(const Layout& layout, std::uint32_t count,
                                     std::uint32_t generation) {
    auto desc = encode_description(layout);
    FixedHeader h;
    h.kind = layout.kind;
    h.header_size = static_cast<std::uint32_t>(kFixedHeaderSize + desc.size());
    h.record_length = layout.record_length;
    h.record_count = count;
    h.generation = generation;
    if (layout.kind == Kind::Keyed) {
        h.version = kVersionPaged;
        // Division rounded up: no records need no page, exactly kCapacity records need one, one
        // more needs two. The sum is made in 64 bits so that a count near 2^32 does not wrap.
        const auto pages = static_cast<std::uint32_t>(
            (std::uint64_t{count} + pages::kCapacity - 1) / pages::kCapacity);
        // The local variable does not hide the namespace of the same name, as a name before two
        // colons is looked up among namespaces and types, not variables.
        h.key_block_size = static_cast<std::uint32_t>(pages::area_bytes({pages, 0}));
    }
    h.description_size = static_cast<std::uint32_t>(desc.size());
    h.description_crc = crc32(desc);
    auto out = encode_fixed(h);
    out.insert(out.end(), desc.begin(), desc.end());
    return out;
}

// Gives the header only if every test passes, and nullopt without a reason otherwise. The span may
// be longer than the header; the rest is ignored.
std::optional<FixedHeader> decode_fixed(std::span<const std::byte> b) {
    if (b.size() < kFixedHeaderSize) return std::nullopt;
    b = b.first(kFixedHeaderSize);
    if (std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    // The checksum goes first, so damaged bytes are turned away before any field is read. The
    // tests below catch headers that are intact but hold values that do not agree.
    if (crc32(b.first(kFixedHeaderSize - 4)) != get_u32(b, kFixedHeaderSize - 4)) {
        return std::nullopt;
    }
    Reader r(b.subspan(8));
    FixedHeader h;
    h.version = r.u16();
    if (h.version != kVersion && h.version != kVersionPaged) return std::nullopt;
    std::uint8_t kind = r.u8();
    // Tested before the cast, so that h.kind holds one of the two known kinds and later code need
    // not expect a third.
    if (kind != static_cast<std::uint8_t>(Kind::Plain) &&
        kind != static_cast<std::uint8_t>(Kind::Keyed)) {
        return std::nullopt;
    }
    h.kind = static_cast<Kind>(kind);
    if (r.u8() != 0) return std::nullopt;  // reserved
    h.header_size = r.u32();
    h.record_length = r.u32();
    h.record_count = r.u32();
    h.generation = r.u32();
    h.key_block_size = r.u32();
    h.description_size = r.u32();
    h.description_crc = r.u32();
    // The header size must be exactly the fixed part plus the description, because records_end
    // takes it as the place where the records begin.
    if (h.description_size > kMaxDescriptionSize ||
        h.header_size != kFixedHeaderSize + h.description_size || h.record_length == 0 ||
        h.record_length > kMaxRecordLength) {
        return std::nullopt;
    }
    // A count beyond what the store takes is no file of ours, whatever size the file has.
    if (!count_fits(h.record_length, h.record_count)) return std::nullopt;
    if (h.version == kVersionPaged) {
        // Only the keyed kind has a paged key; its size says where the pages lie.
        if (h.kind != Kind::Keyed || !pages::geometry_of(h.key_block_size, h.record_count)) {
            return std::nullopt;
        }
    } else {
        // A keyed file of this version has a flat key as encode_key writes it, four bytes a record
        // plus the overhead. encode_header writes keyed files as paged, but both forms are read.
        // The wanted size is kept in 64 bits, so a large count cannot wrap into a match.
        std::uint64_t want_key = h.kind == Kind::Keyed ? key_block_bytes(h.record_count) : 0;
        if (h.key_block_size != want_key) return std::nullopt;
    }
    // The twenty bytes before the checksum are written as zeros; a later version may give them a
    // meaning, and a file that uses them is not one this version can read.
    for (std::size_t i = 40; i < kFixedHeaderSize - 4; ++i) {
        if (b[i] != std::byte{0}) return std::nullopt;
    }
    return h;
}

// Compares what decides how record bytes are read: the number and order of fields, their types,
// offsets and sizes, and the key. Names are skipped, so a renamed field still matches, while two
// fields listed in another order do not.
bool description_matches(std::span<const std::byte> stored, const Layout& declared) {
    Reader r(stored);
    r.skip_str8();  // name
    r.skip_str8();  // prefix
    r.skip_str8();  // key name
    std::size_t nfields = r.u16();
    if (r.failed() || nfields != declared.fields.size()) return false;
    for (const auto& f : declared.fields) {
        std::uint8_t type = r.u8();
        std::uint32_t offset = r.u32();
        std::uint32_t size = r.u32();
        r.skip_str8();
        // The failed mark is asked first, since a read past the end gives 0, which could equal a
        // declared offset.
        if (r.failed() || type != static_cast<std::uint8_t>(f.type) || offset != f.offset ||
            size != f.size) {
            return false;
        }
    }
    std::size_t ncomp = r.u8();
    if (r.failed() || ncomp != declared.key.size()) return false;
    for (const auto& k : declared.key) {
        std::uint16_t idx = r.u16();
        // 0xFFFF stands for not found. A checked layout has at most 0xFFFF fields, so its last
        // index is 0xFFFE and the two cannot be confused.
        if (r.failed() || idx != field_index(declared, k).value_or(0xFFFF)) return false;
    }
    // Bytes left over make it a mismatch even if all before them agreed.
    return r.at_end();
}

// The count is bounded first; it comes in with 64 bits, and the product with an unbounded count
// could wrap and seem small.
bool count_fits(std::uint32_t record_length, std::uint64_t count) noexcept {
    return count <= kMaxRecordCount && std::uint64_t{record_length} * count <= kMaxRecordBytes;
}

// The largest count that count_fits accepts for this length. The division rounds down: with room
// for 1000 bytes, a length of 300 gives 3, as 900 fits and 1200 does not. Length 0 is answered
// apart, to avoid dividing by zero.
std::uint32_t max_count(std::uint32_t record_length) noexcept {
    if (record_length == 0) return kMaxRecordCount;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kMaxRecordCount, kMaxRecordBytes / record_length));
}

// An upper bound for a file of this layout. A keyed file may have a flat or a paged key, so the
// larger of the two is counted.
std::uint64_t largest_file(const Layout& layout) {
    const std::uint32_t n = max_count(layout.record_length);
    const std::uint64_t records = kFixedHeaderSize + encode_description(layout).size() +
                                  std::uint64_t{layout.record_length} * n;
    if (layout.kind != Kind::Keyed) return records;
    return records + std::max(key_block_bytes(n), pages::largest_area(n));
}

std::uint64_t key_block_bytes(std::uint64_t count) noexcept { return kKeyOverhead + 4 * count; }

// Stops at the largest 32-bit value instead of wrapping: 2^30 records need 4 GiB and the overhead,
// and a bare cast would leave just the overhead.
std::uint32_t key_block_size(std::uint32_t count) noexcept {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(key_block_bytes(count), std::numeric_limits<std::uint32_t>::max()));
}

// Both factors are widened before they are multiplied: 3000000 records of 2000 bytes make
// 6000000000, more than 32 bits hold.
std::uint64_t records_end(const FixedHeader& h) noexcept {
    return std::uint64_t{h.header_size} + std::uint64_t{h.record_length} * h.record_count;
}

std::uint64_t file_size(const FixedHeader& h) noexcept { return records_end(h) + h.key_block_size; }

// The flat form of the key: magic, count, record numbers in key order, then a checksum over all of
// these.
std::vector<std::byte> encode_key(std::span<const std::uint32_t> order) {
    Writer w;
    for (char c : kKeyMagic) w.u8(static_cast<std::uint8_t>(c));
    w.u32(static_cast<std::uint32_t>(order.size()));
    for (std::uint32_t n : order) w.u32(n);
    auto& b = w.bytes();
    std::uint32_t c = crc32(b);
    w.u32(c);
    return std::move(b);
}

// Describes the packed key that append_key produces, so that compare_keys can compare packed keys
// as it does whole records. Key fields of 4 and 10 bytes get offsets 0 and 4 and a record length
// of 14, wherever they lay in the record.
Layout key_layout(const Layout& layout) {
    Layout k;
    k.name = layout.name;
    k.kind = layout.kind;
    k.key = layout.key;
    std::uint32_t at = 0;
    for (const auto& name : layout.key) {
        Field f = layout.fields[field_index(layout, name).value_or(0)];
        f.offset = at;
        at += f.size;
        k.fields.push_back(f);
    }
    k.record_length = at;
    return k;
}

// Adds to what is already in out and does not clear it, so several keys can be gathered in one
// vector. The parts come in key order, as key_layout places them.
void append_key(const Layout& layout, std::span<const std::byte> record,
                std::vector<std::byte>& out) {
    for (const auto& name : layout.key) {
        const Field& f = layout.fields[field_index(layout, name).value_or(0)];
        auto part = record.subspan(f.offset, f.size);
        out.insert(out.end(), part.begin(), part.end());
    }
}

// The first component that differs decides, and the result is -1, 0 or 1. Both spans must be long
// enough for the key fields of this layout, as nothing is checked here.
int compare_keys(const Layout& layout, std::span<const std::byte> a, std::span<const std::byte> b) {
    for (const auto& k : layout.key) {
        const Field& f = layout.fields[field_index(layout, k).value_or(0)];
        // Numbers cannot be compared by their stored bytes: 256 is 00 01 00 00 and 1 is 01 00 00
        // 00, so bytewise 256 would come first.
        if (f.type == FieldType::Long) {
            std::int32_t x = get_i32(a, f.offset);
            std::int32_t y = get_i32(b, f.offset);
            if (x != y) return x < y ? -1 : 1;
        } else {
            // Fixed-length texts padded with blanks: bytewise order is the padded order.
            int c = std::memcmp(a.data() + f.offset, b.data() + f.offset, f.size);
            if (c != 0) return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

// Gives the record numbers in ascending key order, with equal keys in order of number. Both ways
// of sorting below keep this rule, so the result does not depend on which one ran.
std::vector<std::uint32_t> build_key(const Layout& layout, std::span<const std::byte> records,
                                     std::uint32_t count) {
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 1u);
    const std::size_t len = layout.record_length;
    // Record numbers start at 1, so number 1 lies at offset 0; a 0 here would wrap.
    auto rec = [&](std::uint32_t n) { return records.subspan((n - 1) * len, len); };
    // A key of one LONG, as the agenda's date: sorted as integers, the value (its sign bit
    // turned so that unsigned order is signed order) above the record number that breaks ties,
    // instead of through the comparator, which looks its fields up by name at every step.
    if (layout.key.size() == 1) {
        const Field& f = layout.fields[field_index(layout, layout.key[0]).value_or(0)];
        if (f.type == FieldType::Long) {
            std::vector<std::uint64_t> packed(count);
            for (std::uint32_t n = 1; n <= count; ++n) {
                // Turning the sign bit makes -1, FFFFFFFF, into 7FFFFFFF and 0 into 80000000, so
                // -1 sorts below 0 as it should.
                const auto v = static_cast<std::uint32_t>(get_i32(rec(n), f.offset)) ^ 0x80000000u;
                packed[n - 1] = (std::uint64_t{v} << 32) | n;
            }
            std::sort(packed.begin(), packed.end());
            for (std::uint32_t i = 0; i < count; ++i) {
                order[i] = static_cast<std::uint32_t>(packed[i] & 0xFFFFFFFFu);
            }
            return order;
        }
    }
    // The list starts as 1, 2, 3 and so on, and a stable sort leaves equal keys in that order; a
    // plain sort could mix them.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return compare_keys(layout, rec(x), rec(y)) < 0;
    });
    return order;
}

// Checks a stored order in one pass over neighbours, without sorting again. It accepts exactly the
// list that build_key would give for the same records.
bool key_matches(const Layout& layout, std::span<const std::byte> records, std::uint32_t count,
                 std::span<const std::uint32_t> order) {
    if (order.size() != count) return false;
    // One slot more than the count, since numbers start at 1 and slot 0 stays unused. The sum is
    // made as size_t so that the largest count does not wrap to 0.
    std::vector<bool> seen(count + std::size_t{1}, false);
    const std::size_t len = layout.record_length;
    auto rec = [&](std::uint32_t n) { return records.subspan((n - 1) * len, len); };
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::uint32_t n = order[i];
        // The range is tested before the number is used as an index. As the list has count
        // entries, refusing 0, numbers too large and repeats means that each record occurs exactly
        // once.
        if (n == 0 || n > count || seen[n]) return false;
        seen[n] = true;
        if (i > 0) {
            int c = compare_keys(layout, rec(order[i - 1]), rec(n));
            // Equal keys must stand in order of number: if records 2 and 5 have the same key, 2
            // then 5 is accepted and 5 then 2 is refused.
            if (c > 0 || (c == 0 && order[i - 1] > n)) return false;
        }
    }
    return true;
}

}  // namespace rt::store::format
