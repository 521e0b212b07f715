// Records staged beside a file and landed in one change (File::stage(), File::land()).
//
// The records go into a side file of the store's own as they are handed, and, in the keyed kind,
// their key fields into a second one, sorted a run at a time. land() then makes one change under
// one journal: the journal saves the only bytes the change overwrites (the fixed header, and the
// old key, which the new records cover) and the old size, so that it stays small whatever is
// appended; the records are copied into place a piece at a time, the old records' key fields are
// sorted into runs of their own, and the runs are merged into the new key, which is written a
// page at a time as build() lays it out. The fixed header comes last, then the sync and the
// removal of the journal: a kill anywhere leaves the old file (the next open rolls it back) or
// the new one.
//
// The side files lose their names as soon as they are made, where the system allows it, so that
// a process that dies leaves nothing of them; elsewhere they are removed when the staging ends.

#include <algorithm>
#include <cstring>

#include "runtime/store/file_impl.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/side_names.h"

namespace rt::store {

namespace {

// Key fields sorted together into one run, and read at a time by a run's cursor in the merge:
// a few hundred runs at the largest count keep the merge within a few megabytes.
constexpr std::uint32_t kRunEntries = std::uint32_t{1} << 17;
constexpr std::uint32_t kCursorEntries = 2048;
constexpr std::size_t kCopy = std::size_t{1} << 20;

SysError short_read() {
    SysError e;
    e.kind = SysError::Kind::Other;
    e.text = "A staged file was cut short";
    return e;
}

SysError read_exactly(FileHandle& h, std::uint64_t at, std::span<std::byte> out) {
    auto r = h.read_at(at, out);
    if (!r.ok()) return r.error;
    return r.value == out.size() ? SysError::none() : short_read();
}

}  // namespace

struct File::Impl::Staging {
    explicit Staging(FileSystem& f) : fs(f) {}
    ~Staging() {
        for (Side* s : {&records, &keys}) {
            s->handle.reset();
            if (s->named) (void)fs.remove(s->path);
        }
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    struct Side {
        std::unique_ptr<FileHandle> handle;
        std::filesystem::path path;
        bool named = false;  // its name still stands: removed when the staging ends
        std::uint64_t size = 0;
    };
    // A sorted run of key entries (the key fields, then a u32 index) in `keys`: entries
    // [begin, end), each naming record `base` + its index.
    struct Run {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        std::uint32_t base = 0;
    };

    FileSystem& fs;
    Side records;
    Side keys;
    std::uint32_t count = 0;
    std::vector<std::byte> gathered;  // key fields of the run being gathered
    std::uint32_t gathered_first = 0;
    std::vector<Run> runs;
    std::uint64_t entries = 0;

    SysError make(Side& s, const std::filesystem::path& path) {
        const OpenOptions o = side_file(OpenOptions::Disposition::CreateNew);
        auto h = fs.open(path, o);
        if (!h.ok()) return h.error;
        s.handle = std::move(h.value);
        s.path = path;
        s.named = !fs.remove(path).ok();
        return SysError::none();
    }

    SysError append(Side& s, std::span<const std::byte> bytes) {
        if (auto e = s.handle->write_at(s.size, bytes); !e.ok()) return e;
        s.size += bytes.size();
        return SysError::none();
    }

    // Sorts `block` (key fields of `m` records, numbered base + 0.. in order) and appends it to
    // `keys` as one run.
    SysError add_run(const Layout& fields_of_key, std::span<const std::byte> block, std::uint32_t m,
                     std::uint32_t first_index, std::uint32_t base) {
        if (m == 0) return SysError::none();
        const std::size_t klen = fields_of_key.record_length;
        const auto sorted = format::build_key(fields_of_key, block, m);
        std::vector<std::byte> out;
        out.reserve(std::size_t{m} * (klen + 4));
        for (std::uint32_t k : sorted) {
            auto fields = block.subspan(std::size_t{k - 1} * klen, klen);
            out.insert(out.end(), fields.begin(), fields.end());
            const std::uint32_t index = first_index + k - 1;
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::byte>((index >> (8 * i)) & 0xFFu));
        }
        if (auto e = append(keys, out); !e.ok()) return e;
        runs.push_back({entries, entries + m, base});
        entries += m;
        return SysError::none();
    }

    SysError flush_gathered(const Layout& fields_of_key, std::uint32_t staged_base) {
        const auto m = static_cast<std::uint32_t>(gathered.size() / fields_of_key.record_length);
        auto e = add_run(fields_of_key, gathered, m, gathered_first, staged_base);
        gathered.clear();
        gathered_first = count;
        return e;
    }
};

namespace {

// One run's place in the merge: its next entries, read a block at a time.
struct Cursor {
    std::uint64_t next = 0;  // the next entry of the run to read from the file
    std::uint64_t end = 0;
    std::uint32_t base = 0;
    std::vector<std::byte> block;
    std::size_t at = 0, have = 0;  // entries of `block`: the one in hand, and how many
    std::uint64_t packed = 0;      // one LONG key: its value above the record number
};

}  // namespace

void File::Impl::spoil_staging(const Outcome& why) noexcept {
    end_staging();
    try {
        staging_failed = why;
    } catch (...) {
        staging_failed = Outcome::fail(kFileSystemError);
    }
}

void File::Impl::end_staging() noexcept {
    try {
        staging.reset();
    } catch (...) {
    }
    staging_failed.reset();
}

Outcome File::Impl::do_stage(std::span<const std::byte> records) {
    const std::size_t len = layout.record_length;
    const auto m = static_cast<std::uint32_t>(records.size() / len);
    if (!staging) {
        auto st = std::make_shared<Staging>(fs());
        auto name = data_path;
        name += ".staged-" + std::to_string(fs().process_id()) + "-" + unique_suffix();
        auto keys_name = name;
        keys_name += ".keys";
        if (auto e = st->make(st->records, name); !e.ok()) return Outcome::system(e);
        if (keyed()) {
            if (auto e = st->make(st->keys, keys_name); !e.ok()) return Outcome::system(e);
        }
        staging = std::move(st);
    }
    Staging& st = *staging;
    if (std::uint64_t{st.count} + m > format::max_count(layout.record_length)) {
        return full_file();
    }
    if (auto e = st.append(st.records, records); !e.ok()) return Outcome::system(e);
    if (keyed()) {
        // Staged indexes go with base 0 here; land() numbers them after the file's records.
        for (std::uint32_t i = 0; i < m; ++i) {
            format::append_key(layout, records.subspan(std::size_t{i} * len, len), st.gathered);
            ++st.count;
            if (st.gathered.size() / key_fields.record_length == kRunEntries) {
                if (auto e = st.flush_gathered(key_fields, 0); !e.ok()) return Outcome::system(e);
            }
        }
    } else {
        st.count += m;
    }
    return Outcome::success();
}

Outcome File::Impl::do_land() {
    // The staging ends here, whatever comes of it.
    std::shared_ptr<Staging> held = std::move(staging);
    if (!held || held->count == 0) return Outcome::success();
    Staging& st = *held;
    const std::size_t len = layout.record_length;
    if (keyed()) {
        if (auto e = st.flush_gathered(key_fields, 0); !e.ok()) return Outcome::system(e);
    }
    GateGuard guard;
    if (auto o = enter(guard, true); !o.ok()) return o;
    const std::uint32_t n = header.record_count;
    const std::uint32_t count = st.count;
    if (!format::count_fits(header.record_length, std::uint64_t{n} + count)) {
        return full_file();
    }
    format::FixedHeader nh = header;
    nh.generation = header.generation + 1;
    nh.record_count = n + count;
    if (keyed()) {
        nh.version = format::kVersionPaged;
        nh.key_block_size = static_cast<std::uint32_t>(
            pages::area_bytes(pages::LayOutStream(n + count).geometry()));
        // The staged records come after the file's; the file's own key fields join as runs of
        // their own, read in record order a run at a time (the old key is not needed: the order
        // follows from the records, and the new records cover it).
        for (auto& r : st.runs) r.base = n + 1;
        std::vector<std::byte> block;
        for (std::uint32_t first = 1; first <= n;) {
            const std::uint32_t take = std::min(kRunEntries, n - first + 1);
            if (auto o = read_keys(*handle, header.header_size, first, take, block); !o.ok()) {
                return o;
            }
            if (auto e = st.add_run(key_fields, block, take, first - 1, 1); !e.ok()) {
                return Outcome::system(e);
            }
            first += take;
        }
    }
    // The last record becomes current: read now, so that nothing can fail once the change is made.
    std::vector<std::byte> last(len);
    if (auto e = read_exactly(*st.records.handle, std::uint64_t{count - 1} * len, last); !e.ok()) {
        return Outcome::system(e);
    }
    const std::uint64_t old_records_end = format::records_end(header);
    journal::Begun b;
    b.generation_before = header.generation;
    b.generation_after = nh.generation;
    b.new_header = format::encode_fixed(nh);
    b.keep = {{0, format::kFixedHeaderSize},
              {old_records_end, ~std::uint64_t{0} - old_records_end}};
    drop_piece();
    if (auto e = journal::begin(fs(), *handle, data_path, b); !e.ok()) return Outcome::system(e);

    auto write_all = [&]() -> Outcome {
        std::vector<std::byte> copy;
        const std::uint64_t bytes = std::uint64_t{count} * len;
        for (std::uint64_t done = 0; done < bytes;) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(kCopy, bytes - done));
            copy.resize(take);
            if (auto e = read_exactly(*st.records.handle, done, copy); !e.ok()) {
                return Outcome::system(e);
            }
            if (auto e = handle->write_at(old_records_end + done, copy); !e.ok()) {
                return Outcome::system(e);
            }
            done += take;
        }
        if (keyed()) {
            if (auto o = merge_runs(st, n + count, format::records_end(nh)); !o.ok()) return o;
        }
        if (auto e = handle->resize(format::file_size(nh)); !e.ok()) return Outcome::system(e);
        if (auto e = handle->write_at(0, b.new_header); !e.ok()) return Outcome::system(e);
        return Outcome::system(journal::commit_begun(fs(), *handle, data_path));
    };
    Outcome o;
    try {
        o = write_all();
    } catch (...) {
        (void)journal::recover(fs(), *handle, data_path, largest_journal());
        throw;
    }
    if (!o.ok()) {
        // Put the old file back now; should even that fail, the journal stays for the next open.
        must_reload = true;
        (void)journal::recover(fs(), *handle, data_path, largest_journal());
        return o;
    }
    header = nh;
    if (key_loaded) {
        key_loaded = false;
        std::vector<std::uint32_t>().swap(key);
        std::vector<std::uint32_t>().swap(rank);
        if (order == Order::Key) {
            if (auto k = ensure_key(); !k.ok()) return k;
        }
    }
    std::copy(last.begin(), last.end(), buffer.begin());
    make_current(n + count, last);
    position = position_after(n + count);
    return Outcome::success();
}

// Merges the sorted runs into the key of `total` records, written a page at a time at `key_at`,
// the directory last.
Outcome File::Impl::merge_runs(Staging& st, std::uint32_t total, std::uint64_t key_at) {
    const std::size_t klen = key_fields.record_length;
    const std::size_t entry = klen + 4;
    // A key of one LONG (the agenda's date) is compared as integers, as build() does.
    std::optional<std::uint32_t> long_at;
    if (key_fields.key.size() == 1) {
        for (const auto& f : key_fields.fields) {
            if (f.name == key_fields.key[0] && f.type == FieldType::Long) long_at = f.offset;
        }
    }
    std::vector<Cursor> cursors(st.runs.size());
    auto number = [&](const Cursor& c) {
        return c.base + format::get_u32(c.block, c.at * entry + klen);
    };
    auto fill = [&](Cursor& c) -> Outcome {
        if (c.at < c.have) return Outcome::success();
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCursorEntries, c.end - c.next));
        c.block.resize(take * entry);
        c.at = 0;
        c.have = take;
        if (take == 0) return Outcome::success();
        if (auto e = read_exactly(*st.keys.handle, c.next * entry, c.block); !e.ok()) {
            return Outcome::system(e);
        }
        c.next += take;
        return Outcome::success();
    };
    auto pack = [&](Cursor& c) {
        if (!long_at) return;
        const auto v = format::get_u32(c.block, c.at * entry + *long_at) ^ 0x80000000u;
        c.packed = (std::uint64_t{v} << 32) | number(c);
    };
    // Whether cursor a's entry comes after b's: the heap keeps the smallest on top.
    auto after = [&](std::size_t a, std::size_t b) {
        const Cursor& x = cursors[a];
        const Cursor& y = cursors[b];
        if (long_at) return x.packed > y.packed;
        const int c =
            format::compare_keys(key_fields, std::span(x.block).subspan(x.at * entry, klen),
                                 std::span(y.block).subspan(y.at * entry, klen));
        return c != 0 ? c > 0 : number(x) > number(y);
    };
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        Cursor& c = cursors[i];
        c.next = st.runs[i].begin;
        c.end = st.runs[i].end;
        c.base = st.runs[i].base;
        if (auto o = fill(c); !o.ok()) return o;
        if (c.have == 0) continue;
        pack(c);
        heap.push_back(i);
    }
    std::make_heap(heap.begin(), heap.end(), after);
    pages::LayOutStream lay(total);
    std::vector<std::byte> page;
    bool full = false;
    std::uint64_t at = key_at;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        Cursor& c = cursors[heap.back()];
        if (!lay.add(number(c), page, full)) return Outcome::fail(kKeyMustBeRebuilt);
        if (full) {
            if (auto e = handle->write_at(at, page); !e.ok()) return Outcome::system(e);
            at += page.size();
        }
        ++c.at;
        if (auto o = fill(c); !o.ok()) return o;
        if (c.have == 0) {
            heap.pop_back();
            continue;
        }
        pack(c);
        std::push_heap(heap.begin(), heap.end(), after);
    }
    if (!lay.complete()) return Outcome::fail(kKeyMustBeRebuilt);
    return Outcome::system(handle->write_at(at, lay.directory()));
}

void File::stage(std::span<const std::byte> records) {
    auto& m = *impl_;
    m.guard(
        [&] {
            if (auto refused = m.refuse_records(records)) return m.report(*refused);
            if (m.staging_failed) return m.report(*m.staging_failed);
            Outcome o = m.do_stage(records);
            // A lot that could not be staged whole spoils the staging: nothing of it lands, and
            // later lots are refused alike, until land() or unstage() ends it.
            if (!o.ok()) m.spoil_staging(o);
            m.report(o);
        },
        [&] { m.spoil_staging(Outcome::fail(kFileSystemError)); });
}

void File::land() {
    auto& m = *impl_;
    m.guard(
        [&] {
            if (!m.handle) {
                m.end_staging();
                return m.report(Outcome::fail(kFileNotOpen));
            }
            if (m.staging_failed) {
                const Outcome o = *m.staging_failed;
                m.end_staging();
                return m.report(o);
            }
            if (m.key_unsound) {
                m.end_staging();
                return m.report(Outcome::fail(kKeyMustBeRebuilt));
            }
            m.report(m.noting_key_damage(m.do_land()));
        },
        [&] { m.end_staging(); });
}

void File::unstage() noexcept { impl_->end_staging(); }

std::uint32_t File::staged() const noexcept { return impl_->staging ? impl_->staging->count : 0; }

}  // namespace rt::store
