#include "runtime/store/salvage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/rollback_journal.h"
#include "runtime/store/side_names.h"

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
    std::uint64_t unaccounted = 0;  // bytes past the records taken that are not the key
    bool claim_not_held = false;    // the header claims more records than the file has bytes for
};

// Up to `n` bytes of `in` at `at`; fewer at its end or where it cannot be read.
std::vector<std::byte> read_at(FileHandle& in, std::uint64_t at, std::size_t n) {
    std::vector<std::byte> out(n);
    auto r = in.read_at(at, out);
    out.resize(r.ok() ? r.value : 0);
    return out;
}

// A paged key (version 2) after the records: where its first page starts, found by a scan of the
// file from `from` on, a megabyte at a time. A page begins with its magic and a count of 1 to
// 1021 entries (its checksum may be gone with the end of the file); records of the agenda begin
// with a date and end in blanks, so they never hold one where the gap could end.
std::optional<std::uint64_t> first_page(FileHandle& in, std::uint64_t from, std::uint64_t size) {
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

// How many records stand before the key that follows them, found by the key itself: a
// version-1 block ("KEY1" and the count of the records before it) or the first page of a
// version-2 key, less the gap of zeros (under a page) that may stand before it. At least `from`
// records; nullopt when no key is found.
std::optional<std::uint64_t> records_before_key(FileHandle& in, std::uint64_t header_size,
                                                std::uint64_t size, std::uint64_t length,
                                                std::uint64_t from) {
    if (size <= header_size) return std::nullopt;
    const std::uint64_t area = size - header_size;
    const std::uint64_t whole = area / length;
    const std::uint64_t lowest =
        area > format::kKeyOverhead ? (area - format::kKeyOverhead) / (length + 4) : 0;
    for (std::uint64_t i = std::max(from, lowest); i <= whole; ++i) {
        const auto b = read_at(in, header_size + i * length, 8);
        if (b.size() == 8 && std::memcmp(b.data(), format::kKeyMagic, 4) == 0 &&
            format::get_u32(b, 4) == i) {
            return i;
        }
    }
    const auto page = first_page(in, header_size + from * length, size);
    if (!page) return std::nullopt;
    const std::uint64_t span = *page - header_size;
    const std::uint64_t gap_floor = span > pages::kPageSize - 1 ? span - (pages::kPageSize - 1) : 0;
    const std::uint64_t first = std::max(from, (gap_floor + length - 1) / length);
    if (first * length > span) return std::nullopt;
    const auto tail =
        read_at(in, header_size + first * length, static_cast<std::size_t>(span - first * length));
    for (std::uint64_t i = first; (i - first) * length <= tail.size(); ++i) {
        if (std::all_of(tail.begin() + static_cast<std::ptrdiff_t>((i - first) * length),
                        tail.end(), [](std::byte b) { return b == std::byte{0}; })) {
            return i;
        }
    }
    return std::nullopt;
}

// Looks at the `size` bytes of `in` as a damaged file of `layout` (see salvage()).
Plan plan_salvage(FileHandle& in, std::uint64_t size, const Layout& layout) {
    Plan p;
    const std::uint64_t length = layout.record_length;
    const auto expected = format::encode_header(layout, 0, 1);
    const auto description = format::encode_description(layout);
    const auto head = read_at(in, 0, std::max(expected.size(), format::kFixedHeaderSize));
    std::optional<format::FixedHeader> claim;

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
        if (format::count_fits(layout.record_length, fixed->record_count)) claim = fixed;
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
    bool accounted = false;  // the bytes past the records taken are the key, or nothing
    if (claim) {
        const std::uint64_t claimed = claim->record_count;
        if (p.header_size + claimed * length > size) {
            // More records than the file has bytes for: those it has are taken, the rest lost.
            p.claim_not_held = true;
            take = whole;
            p.lost = claimed - whole;
        } else if (size <= format::file_size(*claim) ||
                   (layout.kind == Kind::Plain && size == p.header_size + claimed * length)) {
            // The file ends where the header says, or within its key: the claim is believed.
            take = claimed;
            accounted = true;
        } else if (layout.kind == Kind::Keyed) {
            // More bytes than the header accounts for: they may hold records it no longer
            // counts, up to the key.
            if (auto k = records_before_key(in, p.header_size, size, length, claimed)) {
                take = *k;
                accounted = true;
            }
        }
    } else if (layout.kind == Kind::Keyed) {
        if (auto k = records_before_key(in, p.header_size, size, length, 0)) {
            take = *k;
            accounted = true;
        }
    }
    take = std::min<std::uint64_t>(take, format::max_count(layout.record_length));
    p.records = take;
    const std::uint64_t taken_end = p.header_size + take * length;
    if (!accounted && size > taken_end) {
        p.unaccounted = size - taken_end;
        // A record cut short at the end of the file.
        if (!claim && p.unaccounted < length) p.lost = 1;
    }
    return p;
}

// Folders and files of the store's own are ASCII; these are the names to skip in a listing.
bool is_dot_entry(const std::string& name) { return name == "." || name == ".."; }

// Removes `folder` and the files in it (a repair's folder holds files only).
void remove_folder(FileSystem& fs, const fs::path& folder) {
    for (const std::string& name : fs.names_starting(folder, "")) {
        if (!is_dot_entry(name)) (void)fs.remove(folder / name);
    }
    (void)fs.remove_directory(folder);
}

bool exists(FileSystem& fs, const fs::path& p) {
    auto st = fs.stat(p);
    return !st.ok() || st.value.exists;  // a name that cannot be looked at is not free
}

// Copies the file `from` to the new name `to`, synced: for a file system without links.
SysError copy_file(FileSystem& fs, const fs::path& from, const fs::path& to) {
    OpenOptions r;
    r.sharing = false;
    auto in = fs.open(from, r);
    if (!in.ok()) return in.error;
    OpenOptions w;
    w.disposition = OpenOptions::Disposition::CreateNew;
    w.write = true;
    w.sharing = false;
    auto out = fs.open(to, w);
    if (!out.ok()) return out.error;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<std::byte> chunk(kChunk);
    for (std::uint64_t at = 0;;) {
        auto n = in.value->read_at(at, chunk);
        if (!n.ok()) return n.error;
        if (n.value == 0) break;
        if (auto e = out.value->write_at(at, std::span(chunk).first(n.value)); !e.ok()) return e;
        at += n.value;
    }
    return out.value->sync();
}

// Keeps the damaged file under a second name: "NAME.rpl.abime", or -2, -3 ... when taken.
Result<fs::path> keep_original(FileSystem& fs, const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path p = file;
        p += n == 1 ? std::string(".abime") : ".abime-" + std::to_string(n);
        auto st = fs.stat(p);
        if (!st.ok()) return {st.error, {}};
        if (st.value.exists) continue;
        SysError e = fs.hard_link(file, p);
        if (e.kind == SysError::Kind::AlreadyExists) continue;
        if (!e.ok()) {
            e = copy_file(fs, file, p);
            if (e.kind == SysError::Kind::AlreadyExists) continue;
            if (!e.ok()) {
                (void)fs.remove(p);
                return {e, {}};
            }
        }
        return {fs.sync_directory(file.parent_path()), p};
    }
}

// Copies the plan's records from `in` into a fresh file of `layout` in `work`. Records of the keyed
// kind of zero bytes only (what a sparse or zeroed stretch of the file reads as) are left out and
// counted in `blank`: no event is ever written that way. A plain record of zeros is a value.
Salvage::Step fill_fresh(FileHandle& in, const Plan& plan, const Layout& layout,
                         const fs::path& work, const std::shared_ptr<FileSystem>& fs,
                         std::uint64_t& blank) {
    Store store(work, fs);
    std::vector<std::byte> buffer(layout.record_length);
    File fresh(store, layout, buffer);
    fresh.create();
    if (store.error_code() == kOk) fresh.open(0x12);
    if (store.error_code() != kOk) return Salvage::Step::CreateFresh;
    constexpr std::uint64_t kLot = 65536;
    const std::size_t length = layout.record_length;
    std::vector<std::byte> lot;
    for (std::uint64_t done = 0; done < plan.records;) {
        const std::uint64_t count = std::min(kLot, plan.records - done);
        lot.resize(static_cast<std::size_t>(count * length));
        auto r = in.read_at(plan.header_size + done * length, lot);
        if (!r.ok() || r.value != lot.size()) return Salvage::Step::ReadDamaged;
        std::size_t kept = 0;
        for (std::size_t at = 0; at < lot.size(); at += length) {
            const auto rec = std::span(lot).subspan(at, length);
            if (layout.kind == Kind::Keyed && std::all_of(rec.begin(), rec.end(), [](std::byte b) {
                    return b == std::byte{0};
                })) {
                ++blank;
                continue;
            }
            if (kept != at) std::memmove(lot.data() + kept, rec.data(), length);
            kept += length;
        }
        lot.resize(kept);
        fresh.add_all(lot);
        if (store.error_code() != kOk) return Salvage::Step::WriteFresh;
        done += count;
    }
    fresh.close();
    return store.error_code() == kOk ? Salvage::Step::None : Salvage::Step::WriteFresh;
}

std::string work_prefix(const fs::path& file) {
    return ".reparation-" + file.stem().string() + "-";
}

// Whether the repair that made folder `name` (".reparation-NAME-PID-XXXXXXXX") is over: its
// process is gone from this machine. Folders of an earlier version name no process
// (".reparation-NAME-N"): their repair is taken as over, since this version makes no such name.
bool repair_over(FileSystem& fs, const fs::path& folder, std::string_view rest) {
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) {
        return !rest.empty() &&
               std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    const std::string_view pid_text = rest.substr(0, dash);
    if (pid_text.empty() || pid_text.size() > 18 ||
        !std::all_of(pid_text.begin(), pid_text.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::int64_t pid = 0;
    std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
    if (pid == fs.process_id()) return false;
    auto st = fs.stat(folder);
    if (!st.ok() || !st.value.exists || !st.value.is_directory) return false;
    return fs.process_state(pid, st.value.mtime_ns) == FileSystem::Process::Gone;
}

// Whether `fresh` is a whole, sound file of `layout`.
bool opens_whole(const std::shared_ptr<FileSystem>& fs, const fs::path& fresh,
                 const Layout& layout) {
    Store store(fresh.parent_path(), fs);
    std::vector<std::byte> buffer(layout.record_length);
    File f(store, layout, buffer);
    if (f.path() != fresh) return false;
    f.open(0x40);
    if (store.error_code() != kOk) return false;
    if (layout.kind == Kind::Keyed) f.check_key();
    const bool sound = store.error_code() == kOk;
    f.close();
    return sound;
}

}  // namespace

Salvage salvage(const fs::path& path, const Layout& layout, std::shared_ptr<FileSystem> fs) {
    if (!fs) fs = platform_file_system();
    Salvage out;
    (void)tidy_repairs(fs, path, layout);
    OpenOptions r;
    r.sharing = false;
    auto opened = fs->open(path, r);
    std::unique_ptr<FileHandle> in = opened.ok() ? std::move(opened.value) : nullptr;
    auto size = in ? in->size() : Result<std::uint64_t>{};
    if (!in || !size.ok()) {
        out.outcome = Salvage::Outcome::Unreadable;
        return out;
    }
    const Plan plan = plan_salvage(*in, size.value, layout);
    if (plan.not_ours != Salvage::NotOurs::None) {
        out.outcome = Salvage::Outcome::NotOurs;
        out.not_ours = plan.not_ours;
        return out;
    }

    const fs::path work =
        path.parent_path() /
        (work_prefix(path) + std::to_string(fs->process_id()) + "-" + unique_suffix());
    auto fail = [&](Salvage::Step step) {
        in.reset();
        remove_folder(*fs, work);
        out.outcome = Salvage::Outcome::Failed;
        out.step = step;
        return out;
    };
    if (!fs->make_directory(work).ok()) return fail(Salvage::Step::WorkFolder);
    std::uint64_t blank = 0;
    if (const auto step = fill_fresh(*in, plan, layout, work, fs, blank);
        step != Salvage::Step::None) {
        return fail(step);
    }
    in.reset();

    // The damaged file gets a second name, a journal beside it follows, and only then does the
    // fresh file take its place, in one rename: cut anywhere, the file stands, old or new.
    auto aside = keep_original(*fs, path);
    if (!aside.ok()) return fail(Salvage::Step::SetAside);
    const fs::path journal = journal::path_for(path);
    const fs::path aside_journal = journal::path_for(aside.value);
    bool journal_moved = false;
    if (exists(*fs, journal)) {
        if (!fs->rename_new(journal, aside_journal).ok()) {
            (void)fs->remove(aside.value);
            return fail(Salvage::Step::SetAside);
        }
        journal_moved = true;
    }
    if (!fs->replace(work / path.filename(), path).ok()) {
        if (journal_moved) (void)fs->rename_new(aside_journal, journal);
        (void)fs->remove(aside.value);
        return fail(Salvage::Step::PutInPlace);
    }
    (void)fs->sync_directory(path.parent_path());
    remove_folder(*fs, work);
    out.outcome = Salvage::Outcome::Replaced;
    out.saved = plan.records - blank;
    out.lost = plan.lost;
    out.blank = blank;
    out.unaccounted = plan.unaccounted;
    out.claim_not_held = plan.claim_not_held;
    out.aside = aside.value;
    return out;
}

RepairsTidied tidy_repairs(const std::shared_ptr<FileSystem>& shared, const fs::path& file,
                           const Layout& layout) {
    FileSystem& fs = *shared;
    RepairsTidied out;
    const fs::path dir = file.parent_path();
    const std::string prefix = work_prefix(file);
    for (const std::string& name : fs.names_starting(dir, prefix)) {
        const fs::path folder = dir / name;
        if (!repair_over(fs, folder, std::string_view(name).substr(prefix.size()))) continue;
        const fs::path fresh = folder / file.filename();
        auto kept = fs.names_starting(dir, file.filename().string() + ".abime");
        if (!out.finished && !exists(fs, file) && !kept.empty() && exists(fs, fresh) &&
            opens_whole(shared, fresh, layout) && fs.rename_new(fresh, file).ok()) {
            (void)fs.sync_directory(dir);
            out.finished = true;
        }
        remove_folder(fs, folder);
    }
    return out;
}

std::vector<std::string> repair_remains(FileSystem& fs, const fs::path& file) {
    const fs::path dir = file.parent_path();
    auto out = fs.names_starting(dir, file.filename().string() + ".abime");
    for (auto& n : fs.names_starting(dir, work_prefix(file))) out.push_back(std::move(n));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace rt::store
