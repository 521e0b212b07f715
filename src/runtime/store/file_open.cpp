// Opening, closing, creating and rebuilding a record file; its lock and options.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "runtime/store/file_impl.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/lock_mark.h"
#include "runtime/store/rollback_journal.h"
#include "runtime/store/salvage.h"
#include "runtime/store/side_names.h"

namespace rt::store {
namespace {

constexpr const char* kExtension = ".rpl";
// Gates are held for a handful of system calls; waiting longer means something is wedged.
constexpr auto kGateWait = std::chrono::seconds(5);
constexpr int kMaxRecoverSeconds = 3600;
// How often an open that waits for a writer to finish looks again.
constexpr auto kSharingLook = std::chrono::milliseconds(20);

OpenOptions options_for(const AccessMode& a) {
    OpenOptions o;
    // The store reads the header and key of every file it opens, so write-only is read+write.
    o.read = true;
    o.write = a.write;
    o.sharing = true;
    o.share_read = a.others_may_read;
    o.share_write = a.others_may_write;
    return o;
}

// A file of `layout` without records, whole: its header, and the keyed kind's empty key.
std::vector<std::byte> empty_image(const Layout& layout, std::uint32_t generation) {
    std::vector<std::byte> image = format::encode_header(layout, 0, generation);
    if (layout.kind == Kind::Keyed) {
        auto k = pages::encode_directory({}, 0);
        image.insert(image.end(), k.begin(), k.end());
    }
    return image;
}

OpenOptions exclusive_options() {
    OpenOptions o;
    o.read = true;
    o.write = true;
    o.share_read = false;
    o.share_write = false;
    return o;
}

// Removes the images of new files that creators which died before their rename left beside
// `data_path` ("NAME.rpl.new-PID-XXXXXXXX"): only those whose process is gone from this machine
// (ended, or its number taken by a later one) and that are a minute older than `own`, the image
// this call has just written. Its date comes from the same disk as theirs, so no clock of another
// machine is compared; and a process id that names no process here may be a live creator on
// another machine, which needs far less than a minute between writing its image and renaming it.
void remove_stale_images(FileSystem& fs, const std::filesystem::path& data_path,
                         const std::filesystem::path& own) {
    constexpr std::int64_t kMinute = 60'000'000'000;
    auto mine = fs.stat(own);
    if (!mine.ok() || !mine.value.exists) return;
    const auto dir = data_path.parent_path();
    const std::string prefix = data_path.filename().string() + ".new-";
    for (const std::string& name : fs.names_starting(dir, prefix)) {
        std::string_view rest = std::string_view(name).substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash > 18) continue;
        const std::string_view pid_text = rest.substr(0, dash), suffix = rest.substr(dash + 1);
        auto all = [](std::string_view t, auto pred) {
            return std::all_of(t.begin(), t.end(),
                               [&](char c) { return pred(static_cast<unsigned char>(c)); });
        };
        if (!all(pid_text, ::isdigit) || suffix.size() != 8 || !all(suffix, ::isxdigit)) continue;
        std::int64_t pid = 0;
        std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
        if (pid == fs.process_id()) continue;
        const auto path = dir / name;
        auto st = fs.stat(path);
        if (!st.ok() || !st.value.exists || st.value.is_directory) continue;
        if (mine.value.mtime_ns - st.value.mtime_ns < kMinute) continue;
        if (fs.process_state(pid, st.value.mtime_ns) != FileSystem::Process::Gone) continue;
        (void)fs.remove(path);
    }
}

std::string lower_trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

Outcome Outcome::system(const SysError& e) {
    switch (e.kind) {
        case SysError::Kind::None:
            return success();
        case SysError::Kind::NotFound:
            return fail(kFileNotFound);
        case SysError::Kind::PathNotFound:
            return fail(kPathNotFound);
        case SysError::Kind::AccessDenied:
        case SysError::Kind::SharingViolation:
        case SysError::Kind::IsDirectory:
        case SysError::Kind::Busy:
            return fail(kAccessDenied);
        case SysError::Kind::AlreadyExists:
        case SysError::Kind::Other:
            break;
    }
    return {kFileSystemError, e};
}

File::Impl::Impl(Store& s, Layout l, std::span<std::byte> b)
    : store(s), layout(std::move(l)), buffer(b) {
    layout_problem = format::check_layout(layout);
    if (!layout_problem && layout.kind == Kind::Keyed) key_fields = format::key_layout(layout);
    data_path = store.directory() / (layout.name + kExtension);
}

void File::Impl::report(const Outcome& o) {
    // A walk reports a success per record: nothing to do when the last report was one too.
    if (o.code == kOk && store.reports_success()) return;
    if (o.code == kFileSystemError) {
        store.set_system_error(o.sys.code, o.sys.text);
    } else {
        store.set_error(o.code);
    }
}

Outcome File::Impl::check_declaration() const {
    if (layout_problem || buffer.size() != layout.record_length) {
        return Outcome::fail(kInvalidRecordDeclaration);
    }
    return Outcome::success();
}

// 32 when another holder's mark stands (after the Recover wait, when one was asked for).
Outcome File::Impl::foreign_lock(bool wait) {
    if (keyed()) return Outcome::success();
    auto mark = lock_mark::read(fs(), data_path);
    if (!mark.ok()) return Outcome::system(mark.error);
    if (!mark.value || (held_mark && *mark.value == *held_mark)) return Outcome::success();
    // A holder known dead here (its birth is no running process's) has nothing left to finish:
    // an open that asks for it, and one that would wait for stillness, take its mark at once.
    if (take_dead_marks || (wait && recover_seconds > 0)) {
        auto gone = lock_mark::take_over_if_dead(fs(), data_path);
        if (!gone.ok()) return Outcome::system(gone.error);
        if (gone.value) return Outcome::success();
    }
    if (!wait || recover_seconds == 0) return Outcome::fail(kFileLocked);
    lock_mark::Patience p;
    p.still_for = std::chrono::seconds(recover_seconds);
    p.at_most = std::chrono::seconds(3 * recover_seconds);
    auto gone = lock_mark::take_over_when_still(fs(), data_path, p);
    if (!gone.ok()) return Outcome::system(gone.error);
    return gone.value ? Outcome::success() : Outcome::fail(kFileLocked);
}

Outcome File::Impl::take_gate(FileHandle& h, bool exclusive, GateGuard& guard) {
    const auto deadline = fs().now() + kGateWait;
    for (;;) {
        auto e = h.try_lock(exclusive);
        if (e.ok()) {
            guard.hold(h);
            return Outcome::success();
        }
        if (e.kind != SysError::Kind::Busy) return Outcome::system(e);
        if (fs().now() >= deadline) return Outcome::fail(kAccessDenied);
        fs().sleep_for(std::chrono::milliseconds(1));
    }
}

// A journal left by a writer that died is rolled back before anyone reads the file. This needs a
// handle that may write; one that others' sharing refuses means a living holder, whose own open
// has dealt with the journal already.
Outcome File::Impl::recover_before_open() {
    auto present = journal::present(fs(), data_path);
    if (!present.ok()) return Outcome::system(present.error);
    if (!present.value) return Outcome::success();
    OpenOptions o;
    o.read = true;
    o.write = true;
    auto h = fs().open(data_path, o);
    if (!h.ok()) {
        if (h.error.kind == SysError::Kind::NotFound ||
            h.error.kind == SysError::Kind::SharingViolation) {
            return Outcome::success();
        }
        return Outcome::system(h.error);
    }
    GateGuard guard;
    if (auto g = take_gate(*h.value, true, guard); !g.ok()) return g;
    return Outcome::system(journal::recover(fs(), *h.value, data_path, largest_journal()));
}

// For create over an existing file and build: nobody else may have the file open meanwhile.
Outcome File::Impl::open_exclusive(std::unique_ptr<FileHandle>& out) {
    if (auto r = recover_before_open(); !r.ok()) return r;
    auto h = fs().open(data_path, exclusive_options());
    if (!h.ok()) return Outcome::system(h.error);
    out = std::move(h.value);
    return Outcome::success();
}

Outcome File::Impl::load(FileHandle& h, bool with_keys, bool verify_key, Loaded& out) {
    auto size = h.size();
    if (!size.ok()) return Outcome::system(size.error);
    if (size.value < format::kFixedHeaderSize) return Outcome::fail(kInvalidRecordDeclaration);
    std::vector<std::byte> fixed(format::kFixedHeaderSize);
    auto r = h.read_at(0, fixed);
    if (!r.ok()) return Outcome::system(r.error);
    // decode_fixed also refuses a record count beyond the cap, before anything is sized by it.
    auto hd = format::decode_fixed(std::span(fixed).first(r.value));
    if (!hd || hd->kind != layout.kind || hd->record_length != layout.record_length) {
        return Outcome::fail(kInvalidRecordDeclaration);
    }
    std::vector<std::byte> desc(hd->description_size);
    r = h.read_at(format::kFixedHeaderSize, desc);
    if (!r.ok()) return Outcome::system(r.error);
    if (r.value != desc.size() || format::crc32(desc) != hd->description_crc ||
        !format::description_matches(desc, layout)) {
        return Outcome::fail(kInvalidRecordDeclaration);
    }
    const std::uint64_t records_end =
        std::uint64_t{hd->header_size} + std::uint64_t{hd->record_length} * hd->record_count;
    if (size.value < records_end || (!keyed() && size.value != records_end)) {
        return Outcome::fail(kInvalidRecordDeclaration);
    }
    out.header = *hd;
    if (!keyed()) return Outcome::success();

    const std::uint32_t n = hd->record_count;
    // Bytes past the header's records and its key, room for a record or more, may be records the
    // header no longer counts: the file is damaged, not its key, and a rebuilt key would cut
    // them off. (Fewer stray bytes hold no record: build() drops them with the old key.)
    if (size.value >= format::file_size(*hd) + hd->record_length) {
        return Outcome::fail(kInvalidRecordDeclaration);
    }
    // A paged key's pages are checked by what reads them (a walk in record order reads none),
    // its directory here.
    const bool key_ok = size.value == format::file_size(*hd) && check_key_block(h, *hd, false).ok();
    if (!key_ok) {
        // Without a key to vouch for them, records of zero bytes where the header puts its first,
        // middle and last ones are no records at all (a sparse or zeroed file making a claim):
        // damage, never a walk of empty records.
        for (std::uint32_t at : {1u, n / 2 + 1, n}) {
            if (n == 0) break;
            std::vector<std::byte> rec(hd->record_length);
            auto rr = h.read_at(
                std::uint64_t{hd->header_size} + std::uint64_t{hd->record_length} * (at - 1), rec);
            if (!rr.ok()) return Outcome::system(rr.error);
            if (rr.value == rec.size() && std::all_of(rec.begin(), rec.end(), [](std::byte b) {
                    return b == std::byte{0};
                })) {
                return Outcome::fail(kInvalidRecordDeclaration);
            }
        }
    }
    if (!key_ok && verify_key) return Outcome::fail(kKeyMustBeRebuilt);
    if (with_keys) {
        if (auto o = read_keys(h, hd->header_size, 1, n, out.keys); !o.ok()) return o;
    }
    return Outcome::success();
}

Outcome File::Impl::do_open(std::uint8_t mode, const OpenPolicy& policy) {
    if (auto d = check_declaration(); !d.ok()) return d;
    take_dead_marks = policy.take_dead_holders_mark;
    if (auto l = foreign_lock(true); !l.ok()) return l;
    if (auto r = recover_before_open(); !r.ok()) return r;

    const AccessMode a = AccessMode::decode(mode);
    auto h = fs().open(data_path, options_for(a));
    // A writer holds the file for the few moments of its change: give it those moments.
    const auto give_up = fs().now() + policy.wait_for_sharing;
    while (!h.ok() && h.error.kind == SysError::Kind::SharingViolation && fs().now() < give_up) {
        fs().sleep_for(kSharingLook);
        h = fs().open(data_path, options_for(a));
    }
    if (!h.ok() && h.error.kind == SysError::Kind::NotFound &&
        tidy_repairs(store.shared_fs(), data_path, layout).finished) {
        // A repair cut short had set the file aside; its fresh file is in place now.
        h = fs().open(data_path, options_for(a));
    }
    if (!h.ok()) return Outcome::system(h.error);

    // The handle is not ours yet: enter() works on `handle`, so borrow it for the check.
    handle = std::move(h.value);
    access = a;
    header = {};
    Loaded loaded;
    Outcome o;
    {
        GateGuard guard;
        o = take_gate(*handle, false, guard);
        if (o.ok()) {
            auto present = journal::present(fs(), data_path);
            if (present.ok() && present.value) {
                // A writer died since we looked: roll its change back before reading.
                guard.release();
                if (a.write) {
                    o = take_gate(*handle, true, guard);
                    if (o.ok())
                        o = Outcome::system(
                            journal::recover(fs(), *handle, data_path, largest_journal()));
                    guard.release();
                } else {
                    o = recover_before_open();
                }
                if (o.ok()) o = take_gate(*handle, false, guard);
            }
        }
        if (o.ok()) o = load(*handle, false, true, loaded);
    }
    // The records are sound when only the key is not; a walk in record order can have them.
    const bool without_key = o.code == kKeyMustBeRebuilt && policy.despite_damaged_key;
    if (without_key) o = Outcome::success();
    if (!o.ok()) {
        handle.reset();
        return o;
    }
    header = loaded.header;
    current_image.reserve(layout.record_length);
    key_unsound = without_key;
    order = Order::Record;
    position = 0;
    current = 0;
    return Outcome::success();
}

Outcome File::Impl::do_close() {
    Outcome o;
    if (held_mark) {
        auto mark = std::move(*held_mark);
        held_mark.reset();
        o = Outcome::system(lock_mark::release(fs(), data_path, mark));
    }
    forget_open();
    return o;
}

void File::Impl::forget_open() noexcept {
    end_staging();
    handle.reset();
    held_mark.reset();
    key_unsound = false;
    key_loaded = false;
    std::vector<std::uint32_t>().swap(key);
    std::vector<std::uint32_t>().swap(rank);
    current = 0;
    current_in_piece = false;
    drop_piece();
    ReadBuffer().swap(piece);
    unreadable_through = 0;
    position = 0;
}

void File::Impl::fail_by_exception() noexcept {
    must_reload = true;
    drop_piece();
    try {
        SysError e;
        e.kind = SysError::Kind::Other;
        try {
            throw;
        } catch (const std::bad_alloc&) {
            e = out_of_memory_error();
            e.kind = SysError::Kind::Other;
        } catch (const std::exception& x) {
            e.text = x.what();
        } catch (...) {
            e.text = "Unexpected failure";
        }
        if (e.text.empty()) e.text = "Unexpected failure";
        report(Outcome::system(e));
    } catch (...) {
        // Not even the report could be made: the code at least.
        try {
            store.set_error(kFileSystemError);
        } catch (...) {
        }
    }
}

std::uint64_t File::Impl::largest_journal() const {
    return journal::largest(format::largest_file(layout));
}

// Whether the file is already what create() would make of it: an empty file of this
// declaration, with no change of another open in progress. Read under the shared gate, taking no
// part in sharing, so that a creator that came first and has the file open is not disturbed.
Outcome File::Impl::already_created(bool& created) {
    created = false;
    auto present = journal::present(fs(), data_path);
    if (!present.ok()) return Outcome::system(present.error);
    if (present.value) return Outcome::success();
    OpenOptions o;
    o.read = true;
    o.sharing = false;
    auto h = fs().open(data_path, o);
    if (!h.ok()) {
        // Gone again, or held against readers: the full path below says what it is.
        return Outcome::success();
    }
    GateGuard guard;
    if (auto g = take_gate(*h.value, false, guard); !g.ok()) return Outcome::success();
    Loaded loaded;
    if (load(*h.value, false, true, loaded).ok() && loaded.header.record_count == 0) created = true;
    return Outcome::success();
}

Outcome File::Impl::do_create(bool appeared_since_open) {
    if (auto d = check_declaration(); !d.ok()) return d;
    if (auto l = foreign_lock(false); !l.ok()) return l;

    std::vector<std::byte> image = empty_image(layout, 1);

    auto st = fs().stat(data_path);
    if (!st.ok()) return Outcome::system(st.error);
    if (st.value.exists && st.value.is_directory) return Outcome::fail(kAccessDenied);
    if (st.value.exists) {
        // Another creator made the file since this File's open found it missing (two copies of
        // the program started together): it is created, and what it may hold already is theirs.
        if (appeared_since_open) return Outcome::success();
        // Nor is an empty file of ours emptied again: that would only shut out its creator.
        bool created = false;
        if (auto o = already_created(created); !o.ok()) return o;
        if (created) return Outcome::success();
    } else {
        // A new file appears whole or not at all: written aside, then renamed into place (nobody
        // can hold a file open that does not exist yet, so the rename breaks no one's locks).
        // The aside name is this call's own, so that two creators never write into one image.
        auto tmp = data_path;
        tmp += ".new-" + std::to_string(fs().process_id()) + "-" + unique_suffix();
        const OpenOptions o = side_file(OpenOptions::Disposition::CreateNew);
        auto f = fs().open(tmp, o);
        if (!f.ok()) return Outcome::system(f.error);
        SysError e = f.value->write_at(0, image);
        if (e.ok()) e = f.value->sync();
        f.value.reset();
        if (e.ok()) remove_stale_images(fs(), data_path, tmp);
        // A journal without its file belongs to no file any more; it must not meet the new one.
        if (e.ok()) {
            e = fs().remove(journal::path_for(data_path));
            if (e.kind == SysError::Kind::NotFound) e = SysError::none();
        }
        if (e.ok()) e = fs().rename_new(tmp, data_path);
        if (e.ok()) {
            (void)fs().sync_directory(store.directory());
            return Outcome::success();
        }
        (void)fs().remove(tmp);
        // Another creator's file came first: it is created, and it is theirs to fill.
        if (e.kind == SysError::Kind::AlreadyExists) return Outcome::success();
        return Outcome::system(e);
    }

    // A file that stood before this call: made empty, through the journal like any change.
    std::unique_ptr<FileHandle> h;
    if (auto o = open_exclusive(h); !o.ok()) return o;
    GateGuard guard;
    if (auto g = take_gate(*h, true, guard); !g.ok()) return g;
    if (auto e = journal::recover(fs(), *h, data_path, largest_journal()); !e.ok())
        return Outcome::system(e);
    std::vector<std::byte> old(format::kFixedHeaderSize);
    auto r = h->read_at(0, old);
    if (!r.ok()) return Outcome::system(r.error);
    auto old_header = format::decode_fixed(std::span(old).first(r.value));
    journal::Change c;
    c.generation_before = old_header ? old_header->generation : 0;
    c.generation_after = c.generation_before + 1;
    image = empty_image(layout, c.generation_after);
    c.new_size = image.size();
    c.writes.push_back({0, std::move(image)});
    return Outcome::system(journal::commit(fs(), *h, data_path, c));
}

Outcome File::Impl::do_build() {
    if (auto d = check_declaration(); !d.ok()) return d;
    if (auto l = foreign_lock(false); !l.ok()) return l;
    std::unique_ptr<FileHandle> h;
    if (auto o = open_exclusive(h); !o.ok()) return o;
    GateGuard guard;
    if (auto g = take_gate(*h, true, guard); !g.ok()) return g;
    if (auto e = journal::recover(fs(), *h, data_path, largest_journal()); !e.ok())
        return Outcome::system(e);
    Loaded loaded;
    // Records of another layout cannot be keyed; only the key itself is rebuilt.
    if (auto o = load(*h, keyed(), false, loaded); !o.ok()) return o;
    if (!keyed()) return Outcome::success();

    const auto& hd = loaded.header;
    auto fresh = format::build_key(key_fields, loaded.keys, hd.record_count);
    format::FixedHeader nh = hd;
    nh.generation = hd.generation + 1;
    journal::Change c;
    c.generation_before = hd.generation;
    c.generation_after = nh.generation;
    write_whole_key(c, nh, fresh);
    c.writes.insert(c.writes.begin(), {0, format::encode_fixed(nh)});
    return Outcome::system(journal::commit(fs(), *h, data_path, c));
}

// --- File: the public operations that do not walk records

File::File(Store& store, Layout layout, std::span<std::byte> buffer)
    : impl_(std::make_unique<Impl>(store, std::move(layout), buffer)) {}

File::~File() {
    if (impl_->handle) impl_->guard([&] { (void)impl_->do_close(); });
}

void File::open(std::uint8_t mode) { open(mode, OpenPolicy{}); }

void File::open(std::uint8_t mode, const OpenPolicy& policy) {
    auto& m = *impl_;
    m.guard(
        [&] {
            if (m.handle) return m.report(Outcome::fail(kFileAlreadyOpen));
            Outcome o = m.do_open(mode, policy);
            m.missing_at_open = o.code == kFileNotFound;
            m.report(o);
        },
        [&] { m.forget_open(); });
}

void File::close() {
    auto& m = *impl_;
    m.guard(
        [&] {
            if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
            m.report(m.do_close());
        },
        [&] { m.forget_open(); });
}

void File::create() {
    auto& m = *impl_;
    m.guard([&] {
        if (m.handle) return m.report(Outcome::fail(kFileAlreadyOpen));
        m.report(m.do_create(std::exchange(m.missing_at_open, false)));
    });
}

void File::build() {
    auto& m = *impl_;
    m.guard([&] {
        m.missing_at_open = false;
        if (m.handle) return m.report(Outcome::fail(kFileAlreadyOpen));
        m.report(m.do_build());
    });
}

std::string File::name() const {
    return impl_->guard_or(std::string(), [&] { return impl_->layout.name; });
}

std::string File::send(std::string_view option) {
    auto& m = *impl_;
    return m.guard_or(std::string(), [&]() -> std::string {
        if (m.keyed()) {
            m.report(Outcome::fail(kInvalidFunction));
            return "No options";
        }
        std::string opt = lower_trimmed(option);
        auto eq = opt.find('=');
        std::string key = lower_trimmed(opt.substr(0, eq));
        if (key != "recover" || eq == std::string::npos) {
            m.report(Outcome::fail(kInvalidFunction));
            return "Unknown option";
        }
        std::string value = lower_trimmed(opt.substr(eq + 1));
        int seconds = -1;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() ||
            seconds < 0 || seconds > kMaxRecoverSeconds) {
            m.report(Outcome::fail(kInvalidParameter));
            return "Invalid value";
        }
        m.recover_seconds = seconds;
        m.report(Outcome::success());
        return "Recover=" + std::to_string(seconds);
    });
}

bool File::lock() {
    auto& m = *impl_;
    return m.guard_or(false, [&] {
        if (!m.handle) {
            m.report(Outcome::fail(kFileNotOpen));
            return false;
        }
        if (m.keyed()) {
            m.report(Outcome::fail(kInvalidFunction));
            return false;
        }
        if (m.held_mark) {
            m.report(Outcome::success());
            return true;
        }
        std::string content = lock_mark::make_content(m.fs());
        auto e = lock_mark::take(m.fs(), m.data_path, content);
        if (e.kind == SysError::Kind::AlreadyExists && m.take_dead_marks) {
            auto gone = lock_mark::take_over_if_dead(m.fs(), m.data_path);
            if (gone.ok() && gone.value) e = lock_mark::take(m.fs(), m.data_path, content);
        }
        if (e.kind == SysError::Kind::AlreadyExists) {
            m.report(Outcome::fail(kFileLocked));
            return false;
        }
        if (!e.ok()) {
            m.report(Outcome::system(e));
            return false;
        }
        m.held_mark = std::move(content);
        m.report(Outcome::success());
        return true;
    });
}

bool File::lock(std::chrono::milliseconds patience) {
    auto& m = *impl_;
    return m.guard_or(false, [&] {
        const auto deadline = m.fs().now() + patience;
        while (!lock()) {
            if (m.store.error_code() != kFileLocked || m.fs().now() >= deadline) return false;
            m.fs().sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    });
}

void File::unlock() {
    auto& m = *impl_;
    m.guard([&] {
        if (!m.handle) return m.report(Outcome::fail(kFileNotOpen));
        Outcome o;
        if (m.held_mark) {
            // Broken off, the mark is still ours: close() tries again.
            o = Outcome::system(lock_mark::release(m.fs(), m.data_path, *m.held_mark));
            m.held_mark.reset();
        }
        m.report(o);
    });
}

bool File::is_open() const noexcept { return impl_->handle != nullptr; }
std::filesystem::path File::path() const {
    return impl_->guard_or(std::filesystem::path(), [&] { return impl_->data_path; });
}
const Layout& File::layout() const noexcept { return impl_->layout; }
std::int32_t File::current_record() const { return impl_->handle ? impl_->current : 0; }

}  // namespace rt::store
