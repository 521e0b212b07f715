#include "runtime/store/shift.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/store/format.h"
#include "runtime/store/rollback_journal.h"

namespace rt::store::shift {
namespace {

// magic, generation_before, generation_after, old_size, new_size, from, length, distance, piece,
// write_count
constexpr std::size_t kFixed = 8 + 4 + 4 + 8 + 8 + 8 + 8 + 4 + 4 + 4;
// Version 2 then: the data file's identity (volume, file) and its fixed header before the change.
constexpr std::size_t kTie = 8 + 8 + format::kFixedHeaderSize;
// A slot: batch, index, pieces, done, length, then the bytes and their checksum.
constexpr std::size_t kSlotHead = 4 + 4 + 4 + 8 + 4;
// The key area and the fixed header.
constexpr std::uint32_t kMostWrites = 2;
constexpr std::size_t kCopy = std::size_t{1} << 20;

void put_u64(std::vector<std::byte>& b, std::size_t at, std::uint64_t v) {
    format::put_u32(b, at, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    format::put_u32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t get_u64(std::span<const std::byte> b, std::size_t at) {
    return std::uint64_t{format::get_u32(b, at)} |
           (std::uint64_t{format::get_u32(b, at + 4)} << 32);
}

SysError cut(const char* what) {
    SysError e;
    e.kind = SysError::Kind::Other;
    e.text = what;
    return e;
}

struct Head {
    std::uint32_t generation_before = 0;
    std::uint32_t generation_after = 0;
    std::uint64_t old_size = 0;
    std::uint64_t new_size = 0;
    std::uint64_t from = 0;
    std::uint64_t length = 0;
    std::uint32_t distance = 0;
    std::uint32_t piece = 0;
    struct Write {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        std::uint64_t at = 0;  // where its bytes lie in the journal
    };
    std::vector<Write> writes;
    // Version 2: the file it was written for, and that file's fixed header before the change.
    bool tied = false;
    FileHandle::Identity identity;
    std::vector<std::byte> old_header;
    std::uint64_t slots_at = 0;  // where the first slot lies in the journal
    std::uint64_t slot_size() const { return kSlotHead + piece + 4; }
};

// The journal written in order, its checksum taken on the way.
struct Appender {
    FileHandle& j;
    std::uint64_t at = 0;
    std::uint32_t crc = 0;
    SysError put(std::span<const std::byte> b) {
        if (auto e = j.write_at(at, b); !e.ok()) return e;
        crc = format::crc32(b, crc);
        at += b.size();
        return SysError::none();
    }
};

SysError read_exact(FileHandle& f, std::uint64_t at, std::span<std::byte> out, bool& whole) {
    auto r = f.read_at(at, out);
    if (!r.ok()) return r.error;
    whole = r.value == out.size();
    return SysError::none();
}

// The records move a batch of pieces at a time: the batch's pieces are saved in its bank of
// slots under one sync of the journal, then written in place under one sync of the file. The
// batches grow (1, 2, 4 ... kBatch pieces), so that a small change syncs little and a large one
// about twice every kBatch megabytes. Batch b uses bank (b - 1) % 2: the bank about to be written
// again holds the batch before the last, which is on disk by then. `buf` holds one slot's image.
class Mover {
public:
    Mover(FileHandle& data, FileHandle& j, const Head& h)
        : data_(data), j_(j), h_(h), buf_(static_cast<std::size_t>(h.slot_size())) {}

    static std::uint32_t batch_pieces(std::uint32_t batch) {
        return batch > 5 ? kBatch : std::min<std::uint32_t>(kBatch, 1u << (batch - 1));
    }
    std::uint64_t slot_at(std::uint32_t batch, std::uint32_t index) const {
        return h_.slots_at + (std::uint64_t{(batch - 1) % 2} * kBatch + index) * h_.slot_size();
    }

    // Batch `batch` saved: its pieces, from `done` on, as the file holds them now.
    SysError fill(std::uint32_t batch, std::uint64_t done) {
        std::uint32_t pieces = 0;
        for (std::uint64_t d = done; d < h_.length && pieces < batch_pieces(batch);
             d += std::min<std::uint64_t>(h_.piece, h_.length - d)) {
            ++pieces;
        }
        for (std::uint32_t i = 0; i < pieces; ++i) {
            const auto n =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(h_.piece, h_.length - done));
            format::put_u32(buf_, 0, batch);
            format::put_u32(buf_, 4, i);
            format::put_u32(buf_, 8, pieces);
            put_u64(buf_, 12, done);
            format::put_u32(buf_, 20, n);
            bool whole = false;
            auto bytes = std::span(buf_).subspan(kSlotHead, n);
            if (auto e = read_exact(data_, h_.from + h_.distance + done, bytes, whole); !e.ok())
                return e;
            if (!whole) return cut("The file was cut short while its records moved");
            format::put_u32(buf_, kSlotHead + n,
                            format::crc32(std::span(buf_).first(kSlotHead + n)));
            if (auto e = j_.write_at(slot_at(batch, i), std::span(buf_).first(kSlotHead + n + 4));
                !e.ok()) {
                return e;
            }
            done += n;
        }
        return SysError::none();
    }

    // Slot `index` of bank `bank` into `buf`, when it is sound: its batch, its place and its
    // batch's size, where its bytes go; batch 0 when it is not.
    struct Found {
        std::uint32_t batch = 0, index = 0, pieces = 0, count = 0;
        std::uint64_t done = 0;
    };
    SysError read_slot(std::uint64_t at, Found& f) {
        f = {};
        bool whole = false;
        if (auto e = read_exact(j_, at, std::span(buf_).first(kSlotHead), whole); !e.ok()) return e;
        if (!whole) return SysError::none();
        Found g;
        g.batch = format::get_u32(buf_, 0);
        g.index = format::get_u32(buf_, 4);
        g.pieces = format::get_u32(buf_, 8);
        g.done = get_u64(buf_, 12);
        g.count = format::get_u32(buf_, 20);
        if (g.batch == 0 || g.pieces == 0 || g.pieces > kBatch || g.index >= g.pieces ||
            g.count == 0 || g.count > h_.piece || g.done > h_.length ||
            g.count > h_.length - g.done) {
            return SysError::none();
        }
        auto rest = std::span(buf_).subspan(kSlotHead, g.count + 4);
        if (auto e = read_exact(j_, at + kSlotHead, rest, whole); !e.ok()) return e;
        if (!whole || format::crc32(std::span(buf_).first(kSlotHead + g.count)) !=
                          format::get_u32(buf_, kSlotHead + g.count)) {
            return SysError::none();
        }
        f = g;
        return SysError::none();
    }

    // The last batch whose slots are all sound, 0 when none is; with where it starts and ends.
    SysError last_whole_batch(std::uint32_t& batch, std::uint64_t& start, std::uint64_t& end) {
        batch = 0;
        for (std::uint32_t bank = 0; bank < 2; ++bank) {
            Found first;
            const std::uint64_t at0 = h_.slots_at + std::uint64_t{bank} * kBatch * h_.slot_size();
            if (auto e = read_slot(at0, first); !e.ok()) return e;
            if (first.batch == 0 || first.index != 0 || (first.batch - 1) % 2 != bank) continue;
            bool whole = true;
            std::uint64_t d = first.done + first.count;
            for (std::uint32_t i = 1; i < first.pieces && whole; ++i) {
                Found f;
                if (auto e = read_slot(at0 + std::uint64_t{i} * h_.slot_size(), f); !e.ok())
                    return e;
                whole = f.batch == first.batch && f.index == i && f.pieces == first.pieces &&
                        f.done == d;
                d += f.count;
            }
            if (whole && first.batch > batch) {
                batch = first.batch;
                start = first.done;
                end = d;
            }
        }
        return SysError::none();
    }

    // From batch `batch` (saved, and starting at `done`) on: its pieces written in place from
    // their slots, then each later batch saved before it is written; then the final writes.
    SysError move(std::uint32_t batch, std::uint64_t done) {
        for (;;) {
            for (std::uint32_t i = 0;; ++i) {
                Found f;
                if (auto e = read_slot(slot_at(batch, i), f); !e.ok()) return e;
                if (f.batch != batch || f.index != i || f.done != done) {
                    return cut("A slot of the journal could not be read back");
                }
                if (auto e =
                        data_.write_at(h_.from + done, std::span(buf_).subspan(kSlotHead, f.count));
                    !e.ok()) {
                    return e;
                }
                done += f.count;
                if (i + 1 == f.pieces) break;
            }
            if (done >= h_.length) break;
            // The bank about to be written again holds the batch before this one: that batch
            // must be on disk first.
            if (auto e = data_.sync(); !e.ok()) return e;
            ++batch;
            if (auto e = fill(batch, done); !e.ok()) return e;
            if (auto e = j_.sync(); !e.ok()) return e;
        }
        return finish();
    }

    // The writes that end the change, copied from the journal; the new size before the last
    // (the fixed header, which says the change is made).
    SysError finish() {
        for (std::size_t w = 0; w < h_.writes.size(); ++w) {
            const auto& wr = h_.writes[w];
            if (w + 1 == h_.writes.size()) {
                if (auto e = data_.resize(h_.new_size); !e.ok()) return e;
            }
            for (std::uint64_t done = 0; done < wr.length;) {
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(std::min(kCopy, buf_.size()), wr.length - done));
                bool whole = false;
                auto bytes = std::span(buf_).first(n);
                if (auto e = read_exact(j_, wr.at + done, bytes, whole); !e.ok()) return e;
                if (!whole) return cut("The journal was cut short while it was read");
                if (auto e = data_.write_at(wr.offset + done, bytes); !e.ok()) return e;
                done += n;
            }
        }
        return data_.sync();
    }

private:
    FileHandle& data_;
    FileHandle& j_;
    const Head& h_;
    std::vector<std::byte> buf_;
};

// The fixed header the file shows while its records move: the new one, one generation short of
// the change made. (The file's own may be half written, when a crash cut its last write.)
SysError write_moving_header(FileHandle& data, FileHandle& j, const Head& h) {
    std::vector<std::byte> fixed(format::kFixedHeaderSize);
    bool whole = false;
    if (auto e = read_exact(j, h.writes.back().at, fixed, whole); !e.ok()) return e;
    auto hd = format::decode_fixed(fixed);
    if (!whole || !hd) return cut("The journal was cut short while it was read");
    hd->generation = h.generation_before + 1;
    return data.write_at(0, format::encode_fixed(*hd));
}

// Whether a journal of version 2 was written for this very file and this change: the same file
// on its disk; its fixed header now (`shown`, when it decodes) the one the change started from,
// the one it shows while the records move, or the one it ends with, byte for byte; and its size
// the old one or, once the last writes have begun, the new one. A copy of another agenda's
// journal, or a stale one whose generations happen to match, moves nothing.
Result<bool> tied_to(FileHandle& data, FileHandle& j, const Head& h,
                     const std::vector<std::byte>* shown, std::uint32_t shown_generation) {
    const FileHandle::Identity here = data.identity();
    if (h.identity.known() && here.known() && !(h.identity == here)) return {{}, false};
    auto size = data.size();
    if (!size.ok()) return {size.error, false};
    if (size.value != h.old_size && size.value != h.new_size) return {{}, false};
    if (shown == nullptr) return {{}, true};
    if (shown_generation == h.generation_before) return {{}, *shown == h.old_header};
    std::vector<std::byte> last(format::kFixedHeaderSize);
    bool whole = false;
    if (auto e = read_exact(j, h.writes.back().at, last, whole); !e.ok()) return {e, false};
    if (!whole) return {{}, false};
    if (shown_generation == h.generation_after) return {{}, *shown == last};
    auto moving = format::decode_fixed(last);
    if (!moving) return {{}, false};
    moving->generation = h.generation_before + 1;
    return {{}, *shown == format::encode_fixed(*moving)};
}

SysError drop(FileSystem& fs, const std::filesystem::path& path) {
    auto e = fs.remove(path);
    if (!e.ok() && e.kind != SysError::Kind::NotFound) return e;
    (void)fs.sync_directory(path.parent_path());
    return SysError::none();
}

// Reads and checks the journal's head. False when it is not whole and sound.
SysError read_head(FileHandle& j, std::uint64_t total, Head& h, bool& sound) {
    sound = false;
    if (total < kFixed + 4) return SysError::none();
    std::vector<std::byte> b(kFixed);
    bool whole = false;
    if (auto e = read_exact(j, 0, b, whole); !e.ok()) return e;
    if (!whole || !is_magic(std::span(b).first(8))) return SysError::none();
    const bool v2 = std::memcmp(b.data(), kMagic2, 8) == 0;
    h.generation_before = format::get_u32(b, 8);
    h.generation_after = format::get_u32(b, 12);
    h.old_size = get_u64(b, 16);
    h.new_size = get_u64(b, 24);
    h.from = get_u64(b, 32);
    h.length = get_u64(b, 40);
    h.distance = format::get_u32(b, 48);
    h.piece = format::get_u32(b, 52);
    const std::uint32_t count = format::get_u32(b, 56);
    if (count == 0 || count > kMostWrites || h.piece == 0 || h.piece > kPiece || h.distance == 0 ||
        h.generation_after != h.generation_before + 2 || h.new_size > h.old_size ||
        h.from > h.old_size || h.length > h.old_size - h.from ||
        h.distance > h.old_size - h.from - h.length || h.from + h.length > h.new_size) {
        return SysError::none();
    }
    std::uint64_t at = kFixed;
    if (v2) {
        if (total < kFixed + kTie + 4) return SysError::none();
        std::vector<std::byte> tie(kTie);
        if (auto e = read_exact(j, kFixed, tie, whole); !e.ok()) return e;
        if (!whole) return SysError::none();
        h.tied = true;
        h.identity.volume = get_u64(tie, 0);
        h.identity.file = get_u64(tie, 8);
        h.old_header.assign(tie.begin() + 16, tie.end());
        at += kTie;
    }
    std::vector<std::byte> frame(12);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (total - at < 12 + 4) return SysError::none();
        if (auto e = read_exact(j, at, frame, whole); !e.ok()) return e;
        if (!whole) return SysError::none();
        Head::Write w;
        w.offset = get_u64(frame, 0);
        w.length = format::get_u32(frame, 8);
        w.at = at + 12;
        if (w.offset > h.new_size || w.length > h.new_size - w.offset ||
            total - w.at < std::uint64_t{w.length} + 4) {
            return SysError::none();
        }
        at = w.at + w.length;
        h.writes.push_back(w);
    }
    // The last write is the new fixed header, of the generation after.
    const auto& last = h.writes.back();
    if (last.offset != 0 || last.length < format::kFixedHeaderSize) return SysError::none();
    std::uint32_t crc = 0;
    std::vector<std::byte> piece;
    for (std::uint64_t done = 0; done < at;) {
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kCopy, at - done)));
        if (auto e = read_exact(j, done, piece, whole); !e.ok()) return e;
        if (!whole) return SysError::none();
        crc = format::crc32(piece, crc);
        done += piece.size();
    }
    std::vector<std::byte> tail(4);
    if (auto e = read_exact(j, at, tail, whole); !e.ok()) return e;
    if (!whole || format::get_u32(tail, 0) != crc) return SysError::none();
    std::vector<std::byte> fixed(format::kFixedHeaderSize);
    if (auto e = read_exact(j, last.at, fixed, whole); !e.ok()) return e;
    auto nh = format::decode_fixed(fixed);
    if (!whole || !nh || nh->generation != h.generation_after) return SysError::none();
    h.slots_at = at + 4;
    sound = true;
    return SysError::none();
}

}  // namespace

bool is_magic(std::span<const std::byte> magic) {
    return magic.size() >= 8 && (std::memcmp(magic.data(), kMagic, 8) == 0 ||
                                 std::memcmp(magic.data(), kMagic2, 8) == 0);
}

std::uint64_t largest(std::uint64_t largest_journal) {
    return largest_journal + std::uint64_t{2} * kBatch * (kSlotHead + kPiece + 4) + kFixed + kTie +
           64;
}

namespace {

Outcome run_body(FileSystem& fs, FileHandle& data, const std::filesystem::path& jpath,
                 const Plan& plan, std::uint32_t piece, bool& begun,
                 std::unique_ptr<FileHandle>& journal_handle) {
    auto size = data.size();
    if (!size.ok()) return Outcome::system(size.error);
    Head h;
    h.generation_before = plan.generation_before;
    h.generation_after = plan.generation_after;
    h.old_size = size.value;
    h.new_size = plan.new_size;
    h.from = plan.from;
    h.length = plan.length;
    h.distance = plan.distance;
    h.piece = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(piece, plan.length)));

    const OpenOptions o = side_file(OpenOptions::Disposition::CreateTruncate);
    auto jf = fs.open(jpath, o);
    if (!jf.ok()) return Outcome::system(jf.error);
    journal_handle = std::move(jf.value);
    FileHandle& j = *journal_handle;
    // Until the journal is durable the file is untouched: a failure leaves the journal as
    // clutter only.
    // A journal that rolls forward must not outlive its abandon, even should the folder keep
    // its name after a power cut: emptied and synced first, it is then one that never began.
    auto abandon = [&](const Outcome& failed) {
        if (journal_handle->resize(0).ok()) (void)journal_handle->sync();
        journal_handle.reset();
        (void)fs.remove(jpath);
        (void)fs.sync_directory(jpath.parent_path());
        return failed;
    };

    // The tie: the file's identity and its fixed header as the change finds it.
    h.identity = data.identity();
    h.old_header.assign(format::kFixedHeaderSize, std::byte{0});
    if (auto r = data.read_at(0, h.old_header); !r.ok()) return abandon(Outcome::system(r.error));
    h.tied = true;

    Appender a{j};
    std::vector<std::byte> fixed(kFixed + kTie);
    std::memcpy(fixed.data(), kMagic2, 8);
    format::put_u32(fixed, 8, h.generation_before);
    format::put_u32(fixed, 12, h.generation_after);
    put_u64(fixed, 16, h.old_size);
    put_u64(fixed, 24, h.new_size);
    put_u64(fixed, 32, h.from);
    put_u64(fixed, 40, h.length);
    format::put_u32(fixed, 48, h.distance);
    format::put_u32(fixed, 52, h.piece);
    format::put_u32(fixed, 56, plan.key_length > 0 ? 2 : 1);
    put_u64(fixed, kFixed, h.identity.volume);
    put_u64(fixed, kFixed + 8, h.identity.file);
    std::copy(h.old_header.begin(), h.old_header.end(),
              fixed.begin() + static_cast<std::ptrdiff_t>(kFixed + 16));
    if (auto e = a.put(fixed); !e.ok()) return abandon(Outcome::system(e));
    auto frame = [&](std::uint64_t offset, std::uint64_t length) {
        std::vector<std::byte> f(12);
        put_u64(f, 0, offset);
        format::put_u32(f, 8, static_cast<std::uint32_t>(length));
        h.writes.push_back({offset, static_cast<std::uint32_t>(length), a.at + 12});
        return a.put(f);
    };
    if (plan.key_length > 0) {
        if (auto e = frame(plan.key_at, plan.key_length); !e.ok())
            return abandon(Outcome::system(e));
        std::uint64_t given = 0;
        Outcome k = plan.key([&](std::span<const std::byte> b) {
            given += b.size();
            if (given > plan.key_length) return cut("The key came out longer than planned");
            return a.put(b);
        });
        if (!k.ok()) return abandon(k);
        if (given != plan.key_length) {
            return abandon(Outcome::system(cut("The key came out shorter than planned")));
        }
    }
    if (auto e = frame(0, plan.header.size()); !e.ok()) return abandon(Outcome::system(e));
    if (auto e = a.put(plan.header); !e.ok()) return abandon(Outcome::system(e));
    std::vector<std::byte> crc(4);
    format::put_u32(crc, 0, a.crc);
    if (auto e = j.write_at(a.at, crc); !e.ok()) return abandon(Outcome::system(e));
    h.slots_at = a.at + 4;

    Mover m(data, j, h);
    if (h.length > 0) {
        if (auto e = m.fill(1, 0); !e.ok()) return abandon(Outcome::system(e));
    }
    if (auto e = j.sync(); !e.ok()) return abandon(Outcome::system(e));
    if (auto e = fs.sync_directory(jpath.parent_path()); !e.ok())
        return abandon(Outcome::system(e));

    // Durable: from here on the change is finished, now or by whoever finds the journal.
    begun = true;
    SysError e = write_moving_header(data, j, h);
    if (e.ok()) e = h.length > 0 ? m.move(1, 0) : m.finish();
    if (!e.ok()) {
        // Once more from the journal, as the next open would: a failure that has passed leaves
        // the change made.
        bool aside = false;
        if (recover(fs, data, j, std::numeric_limits<std::uint64_t>::max() / 2, aside).ok() &&
            !aside) {
            e = SysError::none();
        }
    }
    journal_handle.reset();
    if (!e.ok()) return Outcome::system(e);
    // Made: a journal that cannot be removed is stale, and the next one to meet it drops it.
    (void)drop(fs, jpath);
    return Outcome::success();
}

}  // namespace

Outcome run(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
            const Plan& plan, bool& begun, std::uint32_t piece) {
    const auto jpath = journal::path_for(data_file);
    begun = false;
    std::unique_ptr<FileHandle> j;
    try {
        return run_body(fs, data, jpath, plan, piece, begun, j);
    } catch (...) {
        // Broken off from below (an allocation that failed): before the journal is durable it
        // is clutter; after, the change is finished from it now if it can be.
        if (!begun) {
            j.reset();
            (void)fs.remove(jpath);
        } else if (j) {
            try {
                bool aside = false;
                if (recover(fs, data, *j, std::numeric_limits<std::uint64_t>::max() / 2, aside)
                        .ok() &&
                    !aside) {
                    j.reset();
                    (void)drop(fs, jpath);
                }
            } catch (...) {
            }
        }
        throw;
    }
}

SysError recover(FileSystem& fs, FileHandle& data, FileHandle& j, std::uint64_t largest_journal,
                 bool& set_aside) {
    (void)fs;
    set_aside = false;
    auto size = j.size();
    if (!size.ok()) return size.error;
    std::vector<std::byte> fixed(format::kFixedHeaderSize);
    bool whole = false;
    if (auto e = read_exact(data, 0, fixed, whole); !e.ok()) return e;
    // The generation the file shows, when its fixed header decodes.
    bool shown = false;
    std::uint32_t shown_generation = 0;
    if (whole) {
        if (auto hd = format::decode_fixed(fixed)) {
            shown = true;
            shown_generation = hd->generation;
        }
    }

    Head h;
    bool sound = false;
    if (size.value <= largest(largest_journal)) {
        if (auto e = read_head(j, size.value, h, sound); !e.ok()) return e;
    }
    if (!sound) {
        // Cut while it was written: the change never began if the file still shows the
        // generation before it. Anything else is kept for whoever repairs the file.
        std::vector<std::byte> b(12);
        if (auto e = read_exact(j, 0, b, whole); !e.ok()) return e;
        const bool before = whole && shown && shown_generation == format::get_u32(b, 8);
        set_aside = !before;
        return SysError::none();
    }
    // A header that does not decode was cut while the change wrote it (the moving one, or the
    // last write): the change goes on.
    // One that shows the change made may not have it on disk yet (its writer died before the
    // last sync): the last piece and the final writes are written again, which changes nothing
    // when they stand.
    const bool made = shown && shown_generation == h.generation_after;
    if (shown && !made && shown_generation != h.generation_before &&
        shown_generation != h.generation_before + 1) {
        set_aside = true;
        return SysError::none();
    }

    if (h.tied) {
        auto fit = tied_to(data, j, h, shown ? &fixed : nullptr, shown_generation);
        if (!fit.ok()) return fit.error;
        if (!fit.value) {
            set_aside = true;
            return SysError::none();
        }
    }

    Mover m(data, j, h);
    std::uint32_t best = 0;
    std::uint64_t start = 0, end = 0;
    if (h.length > 0) {
        if (auto e = m.last_whole_batch(best, start, end); !e.ok()) return e;
    }
    // The records have begun to move once the file shows the generation between: without a
    // whole batch saved there is no knowing how far.
    if (best == 0 && h.length > 0 && (!shown || shown_generation != h.generation_before)) {
        set_aside = true;
        return SysError::none();
    }
    // Once the change is made the last batch's sources lie under the new key: only the last
    // batch may be written again.
    if (made && h.length > 0 && end < h.length) {
        set_aside = true;
        return SysError::none();
    }
    if (!shown || shown_generation == h.generation_before) {
        if (auto e = write_moving_header(data, j, h); !e.ok()) return e;
    }
    if (h.length == 0) return m.finish();
    if (best == 0) {
        // The first batch was not saved whole: nothing has moved yet.
        if (auto e = m.fill(1, 0); !e.ok()) return e;
        if (auto e = j.sync(); !e.ok()) return e;
        best = 1;
        start = 0;
    }
    return m.move(best, start);
}

}  // namespace rt::store::shift
