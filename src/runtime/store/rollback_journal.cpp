#include "runtime/store/rollback_journal.h"

#include <algorithm>
#include <cstring>

#include "runtime/store/format.h"
#include "runtime/store/shift.h"
#include "runtime/store/side_names.h"

namespace rt::store::journal {
namespace {

// Version 1 (still read): magic, generations, old size, image count. Version 2, written now,
// adds after the old size the identity of the file it was written for and the fixed header the
// change writes, which tie it to that file (fits()).
constexpr char kJournalMagic[8] = {'R', 'P', 'L', 'J', 'R', 'N', 'L', '1'};
constexpr char kJournalMagic2[8] = {'R', 'P', 'L', 'J', 'R', 'N', 'L', '2'};
constexpr std::size_t kTieSize = 8 + 8 + format::kFixedHeaderSize;
constexpr std::size_t kJournalHead = 8 + 4 + 4 + 8 + 4;
constexpr std::size_t kJournalHead2 = kJournalHead + kTieSize;
// A change writes the header, its records, the key (whole, or the pages it changed in at most
// 48 runs) and the cut-off end: fewer than this.
constexpr std::uint32_t kMaxImages = 64;

struct Image {
    std::uint32_t generation_before = 0;
    std::uint32_t generation_after = 0;
    std::uint64_t old_size = 0;
    FileHandle::Identity identity;
    std::vector<std::byte> new_header;  // the fixed header the change writes; zeros if none
    std::vector<Write> before;
};

void append_u32(std::vector<std::byte>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFFu));
}
void append_u64(std::vector<std::byte>& b, std::uint64_t v) {
    append_u32(b, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    append_u32(b, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t get_u64(std::span<const std::byte> b, std::size_t at) {
    return std::uint64_t{format::get_u32(b, at)} |
           (std::uint64_t{format::get_u32(b, at + 4)} << 32);
}

std::vector<std::byte> encode(const Image& im) {
    std::vector<std::byte> b;
    for (char c : kJournalMagic2) b.push_back(static_cast<std::byte>(c));
    append_u32(b, im.generation_before);
    append_u32(b, im.generation_after);
    append_u64(b, im.old_size);
    append_u64(b, im.identity.volume);
    append_u64(b, im.identity.file);
    std::vector<std::byte> header = im.new_header;
    header.resize(format::kFixedHeaderSize);
    b.insert(b.end(), header.begin(), header.end());
    append_u32(b, static_cast<std::uint32_t>(im.before.size()));
    for (const auto& w : im.before) {
        append_u64(b, w.offset);
        append_u32(b, static_cast<std::uint32_t>(w.bytes.size()));
        b.insert(b.end(), w.bytes.begin(), w.bytes.end());
    }
    append_u32(b, format::crc32(b));
    return b;
}

SysError from_journal_cut() {
    SysError e;
    e.kind = SysError::Kind::Other;
    e.text = "The journal was cut short while it was read";
    return e;
}

SysError read_range(FileHandle& f, std::uint64_t offset, std::uint64_t len,
                    std::vector<std::byte>& out) {
    out.assign(static_cast<std::size_t>(len), std::byte{0});
    auto r = f.read_at(offset, out);
    if (!r.ok()) return r.error;
    out.resize(r.value);
    return SysError::none();
}

// The bytes `change` overwrites in the file as it is, and what lies past its new end.
SysError before_images(FileHandle& data, std::uint64_t old_size, const Change& change,
                       std::vector<Write>& out) {
    for (const auto& w : change.writes) {
        if (w.offset >= old_size || w.bytes.empty()) continue;
        std::uint64_t end = std::min<std::uint64_t>(old_size, w.offset + w.bytes.size());
        Write b;
        b.offset = w.offset;
        if (auto e = read_range(data, w.offset, end - w.offset, b.bytes); !e.ok()) return e;
        out.push_back(std::move(b));
    }
    if (change.new_size < old_size) {
        Write b;
        b.offset = change.new_size;
        if (auto e = read_range(data, change.new_size, old_size - change.new_size, b.bytes);
            !e.ok()) {
            return e;
        }
        out.push_back(std::move(b));
    }
    return SysError::none();
}

// The frame of a change of `data` as the file stands: generations, old size, identity.
SysError start_image(FileHandle& data, std::uint32_t before, std::uint32_t after, Image& im) {
    auto size = data.size();
    if (!size.ok()) return size.error;
    im.generation_before = before;
    im.generation_after = after;
    im.old_size = size.value;
    im.identity = data.identity();
    return SysError::none();
}

// Where one before-image lies: its bytes stay in the journal until they are copied back.
struct Stored {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint64_t at = 0;  // where its bytes start in the journal
};

struct Found {
    std::uint32_t generation_before = 0;
    std::uint32_t generation_after = 0;
    std::uint64_t old_size = 0;
    FileHandle::Identity identity;      // version 2; unknown in version 1
    std::vector<std::byte> new_header;  // version 2, when the change wrote one; else empty
    std::vector<Stored> images;
};

constexpr std::size_t kPiece = std::size_t{1} << 20;

// What a journal that is not whole and sound still says about the change it was written for.
struct Unsound {
    // So short that it holds not one image: nothing of the old state is in it to keep.
    bool empty = false;
    // Its head is readable: the generation the file had before the change.
    std::optional<std::uint32_t> generation_before;
};

// Reads the journal's frame and checks its checksum a piece at a time, holding none of its
// images. nullopt: no complete journal of ours (`why` then says what is left of it), or one
// larger than any change of its file could have written.
Result<std::optional<Found>> examine(FileHandle& j, std::uint64_t largest, Unsound& why) {
    auto size = j.size();
    if (!size.ok()) return {size.error, std::nullopt};
    const std::uint64_t total = size.value;
    why.empty = total < kJournalHead + 4 + 12;
    if (total < kJournalHead + 4 || total > largest) return {SysError::none(), std::nullopt};
    std::vector<std::byte> head;
    if (auto e = read_range(j, 0, kJournalHead2, head); !e.ok()) return {e, std::nullopt};
    const bool v1 = head.size() >= kJournalHead &&
                    std::memcmp(head.data(), kJournalMagic, sizeof kJournalMagic) == 0;
    const bool v2 = head.size() >= kJournalHead &&
                    std::memcmp(head.data(), kJournalMagic2, sizeof kJournalMagic2) == 0;
    if (!v1 && !v2) return {SysError::none(), std::nullopt};
    const std::size_t head_size = v2 ? kJournalHead2 : kJournalHead;
    why.generation_before = format::get_u32(head, 8);
    if (v2) why.empty = total < kJournalHead2 + 4 + 12;
    if (head.size() < head_size || total < head_size + 4) return {SysError::none(), std::nullopt};
    const std::uint64_t body = total - 4;
    std::uint32_t crc = 0;
    std::vector<std::byte> piece;
    for (std::uint64_t at = 0; at < body;) {
        const std::uint64_t n = std::min<std::uint64_t>(kPiece, body - at);
        if (auto e = read_range(j, at, n, piece); !e.ok()) return {e, std::nullopt};
        if (piece.size() != n) return {SysError::none(), std::nullopt};
        crc = format::crc32(piece, crc);
        at += n;
    }
    std::vector<std::byte> tail;
    if (auto e = read_range(j, body, 4, tail); !e.ok()) return {e, std::nullopt};
    if (tail.size() != 4 || format::get_u32(tail, 0) != crc)
        return {SysError::none(), std::nullopt};

    Found f;
    f.generation_before = format::get_u32(head, 8);
    f.generation_after = format::get_u32(head, 12);
    f.old_size = get_u64(head, 16);
    std::size_t count_at = 24;
    if (v2) {
        f.identity.volume = get_u64(head, 24);
        f.identity.file = get_u64(head, 32);
        const auto h = std::span(head).subspan(40, format::kFixedHeaderSize);
        if (std::any_of(h.begin(), h.end(), [](std::byte b) { return b != std::byte{0}; })) {
            f.new_header.assign(h.begin(), h.end());
        }
        count_at = 40 + format::kFixedHeaderSize;
    }
    const std::uint32_t count = format::get_u32(head, count_at);
    if (count > kMaxImages) return {SysError::none(), std::nullopt};
    std::uint64_t at = head_size;
    std::vector<std::byte> frame;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (body - at < 12) return {SysError::none(), std::nullopt};
        if (auto e = read_range(j, at, 12, frame); !e.ok()) return {e, std::nullopt};
        if (frame.size() != 12) return {SysError::none(), std::nullopt};
        Stored im;
        im.offset = get_u64(frame, 0);
        im.length = format::get_u32(frame, 8);
        im.at = at + 12;
        if (body - im.at < im.length) return {SysError::none(), std::nullopt};
        at = im.at + im.length;
        f.images.push_back(im);
    }
    if (at != body) return {SysError::none(), std::nullopt};
    return {SysError::none(), std::move(f)};
}

// Puts the old size and bytes back, copying each image from the journal a piece at a time.
SysError roll_back(FileHandle& data, FileHandle& j, const Found& f) {
    if (auto e = data.resize(f.old_size); !e.ok()) return e;
    std::vector<std::byte> piece;
    for (const auto& im : f.images) {
        for (std::uint64_t done = 0; done < im.length;) {
            const std::uint64_t n = std::min<std::uint64_t>(kPiece, im.length - done);
            if (auto e = read_range(j, im.at + done, n, piece); !e.ok()) return e;
            if (piece.size() != n) return from_journal_cut();
            if (auto e = data.write_at(im.offset + done, piece); !e.ok()) return e;
            done += n;
        }
    }
    return data.sync();
}

// The same for a journal still in memory (a change that failed while the process lives).
SysError roll_back(FileHandle& data, const Image& im) {
    if (auto e = data.resize(im.old_size); !e.ok()) return e;
    for (const auto& w : im.before) {
        if (auto e = data.write_at(w.offset, w.bytes); !e.ok()) return e;
    }
    return data.sync();
}

// A journal can only describe its own file: its images lie within the old size, and the old size
// is at most what the file has now plus what the images put back. Every change rewrites the
// fixed header, so the journal holds the old one: when that decodes, it must be of the
// generation the journal names, and its records must end within the old size. (It may not decode
// when the change was a create over a file that was not one of ours: the journal then says it
// started from generation 0.) Anything else (a journal of another file, or made up) is not rolled
// back, which could grow or rewrite the file at will.
Result<bool> fits(const Found& f, FileHandle& data, FileHandle& j) {
    // Written for another file (a copy, another agenda): never this one's former state.
    const FileHandle::Identity here = data.identity();
    if (f.identity.known() && here.known() && !(f.identity == here)) return {{}, false};
    auto size = data.size();
    if (!size.ok()) return {size.error, false};
    std::uint64_t restored = 0;
    const Stored* old_header = nullptr;
    for (const auto& im : f.images) {
        if (im.offset > f.old_size || im.length > f.old_size - im.offset) return {{}, false};
        restored += im.length;
        if (im.offset == 0 && im.length >= format::kFixedHeaderSize) old_header = &im;
    }
    if (f.old_size > size.value + restored || old_header == nullptr) return {{}, false};
    std::vector<std::byte> bytes;
    if (auto e = read_range(j, old_header->at, format::kFixedHeaderSize, bytes); !e.ok())
        return {e, false};
    auto h = format::decode_fixed(bytes);
    if (!h) return {{}, f.generation_before == 0};
    // The old file held the records its header promised; a plain file holds nothing more. (A
    // keyed file's key may have been cut short or followed by other bytes: build mends those.)
    const std::uint64_t records_end =
        std::uint64_t{h->header_size} + std::uint64_t{h->record_length} * h->record_count;
    if (h->generation != f.generation_before || f.old_size < records_end ||
        (h->kind != Kind::Keyed && f.old_size != records_end)) {
        return {{}, false};
    }
    // The file's fixed header now, when it reads, is the one the change started from or the one
    // it wrote (a journal of version 2 says which): a journal of another file of the same
    // generation differs there.
    std::vector<std::byte> now;
    if (auto e = read_range(data, 0, format::kFixedHeaderSize, now); !e.ok()) return {e, false};
    if (auto current = format::decode_fixed(now)) {
        if (current->generation == f.generation_before && now != bytes) return {{}, false};
        if (current->generation == f.generation_after && !f.new_header.empty() &&
            now != f.new_header) {
            return {{}, false};
        }
    }
    // Nor does any former state of a keyed file hold a record of zero bytes only: no writer of
    // ours makes one, and a journal that would put one back is not what a change saved.
    if (h->kind == Kind::Keyed) {
        const std::uint64_t len = h->record_length;
        std::vector<std::byte> piece;
        for (const auto& im : f.images) {
            const std::uint64_t from = std::max<std::uint64_t>(im.offset, h->header_size);
            const std::uint64_t to = std::min<std::uint64_t>(im.offset + im.length, records_end);
            // The whole records the image covers.
            std::uint64_t first = (from - h->header_size + len - 1) / len * len + h->header_size;
            for (std::uint64_t at = first; at + len <= to;) {
                const std::uint64_t n = std::max<std::uint64_t>(1, kPiece / len) * len;
                const std::uint64_t take = std::min<std::uint64_t>(n, (to - at) / len * len);
                if (auto e = read_range(j, im.at + (at - im.offset), take, piece); !e.ok()) {
                    return {e, false};
                }
                if (piece.size() != take) return {from_journal_cut(), false};
                for (std::uint64_t r = 0; r < take; r += len) {
                    const auto rec = std::span(piece).subspan(static_cast<std::size_t>(r),
                                                              static_cast<std::size_t>(len));
                    if (std::all_of(rec.begin(), rec.end(),
                                    [](std::byte b) { return b == std::byte{0}; })) {
                        return {{}, false};
                    }
                }
                at += take;
            }
        }
    }
    return {{}, true};
}

// Keeps a journal that cannot be applied under a name that says so, for whoever repairs the
// file: it may hold the only copy of the old state. The report names where it went.
SysError set_aside(FileSystem& fs, const std::filesystem::path& path) {
    auto aside = path;
    aside += ".damaged-" + unique_suffix();
    if (auto e = fs.rename_new(path, aside); !e.ok()) {
        // Gone meanwhile: another open has dealt with it.
        return e.kind == SysError::Kind::NotFound ? SysError::none() : e;
    }
    (void)fs.sync_directory(path.parent_path());
    SysError report;
    report.kind = SysError::Kind::Other;
    report.text = "A damaged journal was set aside as " + aside.filename().string();
    return report;
}

SysError write_journal(FileSystem& fs, const std::filesystem::path& path,
                       std::span<const std::byte> bytes) {
    const OpenOptions o = side_file(OpenOptions::Disposition::CreateTruncate);
    auto f = fs.open(path, o);
    if (!f.ok()) return f.error;
    if (auto e = f.value->write_at(0, bytes); !e.ok()) return e;
    if (auto e = f.value->sync(); !e.ok()) return e;
    f.value.reset();
    return fs.sync_directory(path.parent_path());
}

// Removing the journal commits; the folder's sync makes that durable. Should the sync fail, the
// change stands all the same: a journal that comes back is recognised as stale by the generation.
SysError drop_journal(FileSystem& fs, const std::filesystem::path& path) {
    auto e = fs.remove(path);
    if (!e.ok() && e.kind != SysError::Kind::NotFound) return e;
    (void)fs.sync_directory(path.parent_path());
    return SysError::none();
}

// Whether the journal is a move of records (shift.h) rather than before-images.
Result<bool> is_shift(FileHandle& j) {
    std::vector<std::byte> magic;
    if (auto e = read_range(j, 0, sizeof shift::kMagic, magic); !e.ok()) return {e, false};
    return {SysError::none(), shift::is_magic(magic)};
}

}  // namespace

std::filesystem::path path_for(const std::filesystem::path& data_file) {
    auto p = data_file;
    p += ".journal";
    return p;
}

Result<bool> present(FileSystem& fs, const std::filesystem::path& data_file) {
    auto st = fs.stat(path_for(data_file));
    if (!st.ok()) return {st.error, false};
    return {SysError::none(), st.value.exists};
}

SysError commit(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
                const Change& change) {
    const auto jpath = path_for(data_file);
    Image im;
    if (auto e = start_image(data, change.generation_before, change.generation_after, im); !e.ok())
        return e;
    const std::uint64_t old_size = im.old_size;
    for (const auto& w : change.writes) {
        if (w.offset == 0 && w.bytes.size() >= format::kFixedHeaderSize) {
            im.new_header.assign(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                        format::kFixedHeaderSize));
        }
    }
    if (auto e = before_images(data, old_size, change, im.before); !e.ok()) return e;

    if (auto e = write_journal(fs, jpath, encode(im)); !e.ok()) {
        // Not durable, so the file is still untouched: the journal is only clutter now.
        (void)fs.remove(jpath);
        return e;
    }

    SysError failure;
    try {
        for (const auto& w : change.writes) {
            failure = data.write_at(w.offset, w.bytes);
            if (!failure.ok()) break;
        }
        if (failure.ok() && change.new_size != old_size) failure = data.resize(change.new_size);
        if (failure.ok()) failure = data.sync();
        if (failure.ok()) failure = drop_journal(fs, jpath);
    } catch (...) {
        // Broken off from below (an allocation that failed): the change fails like any other.
        if (roll_back(data, im).ok()) (void)drop_journal(fs, jpath);
        throw;
    }
    if (failure.ok()) return failure;

    // Put the old bytes back now; if even that fails, the journal stays for the next open.
    if (roll_back(data, im).ok()) (void)drop_journal(fs, jpath);
    return failure;
}

SysError begin(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
               const Begun& change) {
    const auto jpath = path_for(data_file);
    // The same frame as a change held in memory, so that recover() reads it as any other.
    Image im;
    if (auto e = start_image(data, change.generation_before, change.generation_after, im); !e.ok())
        return e;
    const std::uint64_t old_size = im.old_size;
    im.new_header = change.new_header;
    std::vector<Begun::Range> keep;
    for (const auto& r : change.keep) {
        if (r.offset >= old_size || r.length == 0) continue;
        const std::uint64_t end = std::min(old_size, r.offset + r.length);
        for (std::uint64_t at = r.offset; at < end;) {
            // An image's length is a u32.
            const std::uint64_t n = std::min<std::uint64_t>(end - at, std::uint64_t{1} << 30);
            keep.push_back({at, n});
            at += n;
        }
    }
    if (keep.size() > kMaxImages) {
        SysError e;
        e.kind = SysError::Kind::Other;
        e.text = "Too many ranges for one journal";
        return e;
    }
    std::vector<std::byte> head = encode(im);
    head.resize(head.size() - 8);  // no image, no checksum: written below
    append_u32(head, static_cast<std::uint32_t>(keep.size()));

    const OpenOptions o = side_file(OpenOptions::Disposition::CreateTruncate);
    auto jf = fs.open(jpath, o);
    if (!jf.ok()) return jf.error;
    auto written = [&]() -> SysError {
        std::uint64_t at = 0;
        std::uint32_t crc = 0;
        auto put = [&](std::span<const std::byte> bytes) {
            crc = format::crc32(bytes, crc);
            auto e = jf.value->write_at(at, bytes);
            at += bytes.size();
            return e;
        };
        if (auto e = put(head); !e.ok()) return e;
        std::vector<std::byte> frame, piece;
        for (const auto& r : keep) {
            frame.clear();
            append_u64(frame, r.offset);
            append_u32(frame, static_cast<std::uint32_t>(r.length));
            if (auto e = put(frame); !e.ok()) return e;
            for (std::uint64_t done = 0; done < r.length;) {
                const std::uint64_t n = std::min<std::uint64_t>(kPiece, r.length - done);
                if (auto e = read_range(data, r.offset + done, n, piece); !e.ok()) return e;
                if (piece.size() != n) return from_journal_cut();
                if (auto e = put(piece); !e.ok()) return e;
                done += n;
            }
        }
        frame.clear();
        append_u32(frame, crc);
        if (auto e = jf.value->write_at(at, frame); !e.ok()) return e;
        return jf.value->sync();
    }();
    jf.value.reset();
    if (written.ok()) written = fs.sync_directory(jpath.parent_path());
    if (!written.ok()) {
        // Not durable, so the file is still untouched: the journal is only clutter now.
        (void)fs.remove(jpath);
    }
    return written;
}

SysError commit_begun(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file) {
    if (auto e = data.sync(); !e.ok()) return e;
    return drop_journal(fs, path_for(data_file));
}

std::uint64_t largest(std::uint64_t largest_file) {
    return kJournalHead2 + 4 + std::uint64_t{kMaxImages} * 12 + largest_file;
}

SysError recover(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
                 std::uint64_t largest_journal) {
    const auto jpath = path_for(data_file);
    OpenOptions o;
    o.read = true;
    o.write = false;
    o.sharing = false;
    auto jf = fs.open(jpath, o);
    if (!jf.ok()) {
        if (jf.error.kind == SysError::Kind::NotFound) return SysError::none();
        return jf.error;
    }
    if (auto shifting = is_shift(*jf.value); !shifting.ok() || shifting.value) {
        if (!shifting.ok()) return shifting.error;
        // A move of records rolls forward: it writes its slots as it goes on.
        jf.value.reset();
        o.write = true;
        jf = fs.open(jpath, o);
        if (!jf.ok())
            return jf.error.kind == SysError::Kind::NotFound ? SysError::none() : jf.error;
        bool aside = false;
        if (auto e = shift::recover(fs, data, *jf.value, largest_journal, aside); !e.ok()) return e;
        jf.value.reset();
        return aside ? set_aside(fs, jpath) : drop_journal(fs, jpath);
    }
    Unsound why;
    auto found = examine(*jf.value, largest_journal, why);
    if (!found.ok()) return found.error;
    auto& f = found.value;
    std::vector<std::byte> head;
    if (auto e = read_range(data, 0, format::kFixedHeaderSize, head); !e.ok()) return e;
    auto fixed = format::decode_fixed(head);
    bool harmless = false;
    if (f) {
        auto fit = fits(*f, data, *jf.value);
        if (!fit.ok()) return fit.error;
        if (!fit.value) f.reset();
    } else {
        // A journal whose writing was cut: the change it was for never began, since the file
        // still shows the generation before it (or it holds nothing at all).
        harmless = why.empty ||
                   (fixed && why.generation_before && fixed->generation == *why.generation_before);
    }
    if (!f && !harmless) {
        jf.value.reset();
        return set_aside(fs, jpath);
    }
    if (f) {
        bool stale = fixed && fixed->generation != f->generation_before &&
                     fixed->generation != f->generation_after;
        if (!stale) {
            if (auto e = roll_back(data, *jf.value, *f); !e.ok()) return e;
        }
    }
    jf.value.reset();
    return drop_journal(fs, jpath);
}

}  // namespace rt::store::journal
