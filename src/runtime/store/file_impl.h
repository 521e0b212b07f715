#pragma once
// The state of one File and the steps its operations share. Internal to the store.

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/store/file_system.h"
#include "runtime/store/format.h"
#include "runtime/store/rollback_journal.h"
#include "runtime/store/store.h"

namespace rt::store {

// What an internal step gives back: a store code, and behind code 90 the system's own error.
struct Outcome {
    int code = kOk;
    SysError sys;
    bool ok() const noexcept { return code == kOk; }
    static Outcome success() { return {}; }
    static Outcome fail(int code) { return {code, {}}; }
    static Outcome system(const SysError& e);
};

// What a change that would make more records than the file may count gives (behind code 90).
inline Outcome full_file() {
    SysError full;
    full.kind = SysError::Kind::Other;
    full.text = "The file holds as many records as it can";
    return Outcome::system(full);
}

// Holds the file's operation gate until it goes out of scope.
class GateGuard {
public:
    GateGuard() = default;
    ~GateGuard() { release(); }
    GateGuard(const GateGuard&) = delete;
    GateGuard& operator=(const GateGuard&) = delete;
    void hold(FileHandle& h) { held_ = &h; }
    // Also runs while an exception unwinds: nothing may escape it. A gate that cannot be let go
    // is let go with the handle.
    void release() noexcept {
        FileHandle* h = std::exchange(held_, nullptr);
        if (!h) return;
        try {
            (void)h->unlock();
        } catch (...) {
        }
    }

private:
    FileHandle* held_ = nullptr;
};

// Memory that reads of records land in: whole pages, where the system copies into it fastest (a
// buffer a few bytes past a page boundary reads up to twice as slowly).
template <class T>
struct PageAligned {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{4096};
    PageAligned() = default;
    template <class U>
    PageAligned(const PageAligned<U>&) noexcept {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), kAlignment));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
    template <class U>
    bool operator==(const PageAligned<U>&) const noexcept {
        return true;
    }
};
using ReadBuffer = std::vector<std::byte, PageAligned<std::byte>>;

// A file's header, key and (when asked) the key fields of its records as read from disk.
struct Loaded {
    format::FixedHeader header;
    std::vector<std::byte> keys;  // records of key_fields, one per record, in record order
};

struct File::Impl {
    Impl(Store& s, Layout l, std::span<std::byte> b);

    Store& store;
    Layout layout;
    std::span<std::byte> buffer;
    std::optional<std::string> layout_problem;
    Layout key_fields;  // keyed kind: format::key_layout(layout)
    std::filesystem::path data_path;

    // Open state; `handle` is set exactly while the file is open.
    std::unique_ptr<FileHandle> handle;
    AccessMode access{};
    format::FixedHeader header;
    // Record numbers in key order, and rank[n - 1] = index of record n in `key`. Loaded only when
    // something needs the key (key order, a write that keeps it): a walk in record order never
    // holds it, so that reading costs no memory that grows with the file.
    bool key_loaded = false;
    std::vector<std::uint32_t> key;
    std::vector<std::uint32_t> rank;
    // Records read ahead in record order, piece_count of them from record piece_first on, read
    // whole under the gate when the walk entered them. next() and eof() serve a walk from them
    // without a system call and look at the file again when the walk leaves the piece.
    ReadBuffer piece;
    std::uint32_t piece_first = 0;
    std::uint32_t piece_count = 0;
    // A piece that could not be read whole, up to this record: its records are read one at a
    // time, so that a spot of the file that cannot be read costs only the records on it.
    std::uint32_t unreadable_through = 0;
    Order order = Order::Record;
    std::uint32_t position = 0;  // records of the current order that lie before the position
    std::int32_t current = 0;
    // The current record as it was read (or written) and the generation the file had then: a
    // put() or erase() of it must still find exactly this record under that number.
    std::vector<std::byte> current_image;
    std::uint32_t current_generation = 0;
    // A walk leaves the current record's image in the piece in hand, copied into current_image
    // only when the piece is let go: a record read on the way costs one copy, into the buffer.
    bool current_in_piece = false;
    std::span<const std::byte> current_as_read() const {
        if (!current_in_piece || current <= 0 || !in_piece(static_cast<std::uint32_t>(current))) {
            return current_image;
        }
        const std::size_t len = layout.record_length;
        return std::span(piece).subspan(
            std::size_t{static_cast<std::uint32_t>(current) - piece_first} * len, len);
    }
    std::optional<std::string> held_mark;  // our lock mark's text while we hold the lock
    // Open despite a key that must be rebuilt: record order only, no change (OpenPolicy).
    bool key_unsound = false;

    // Set when an operation was broken off by an exception: what is held of the file (header,
    // key) may be half updated, so the next operation reads it all again.
    bool must_reload = false;

    // Kept across opens: the plain kind's "Recover=N", 0 when not sent.
    int recover_seconds = 0;
    // From the last open's policy: a mark of a holder known dead here is taken over at once.
    bool take_dead_marks = false;
    // The last open() found no file: a file that create() meets next was made by someone else
    // in between, and is left as it is.
    bool missing_at_open = false;

    FileSystem& fs() { return store.fs(); }
    bool keyed() const { return layout.kind == Kind::Keyed; }
    void report(const Outcome& o);

    Outcome check_declaration() const;
    Outcome foreign_lock(bool wait);
    Outcome take_gate(FileHandle& h, bool exclusive, GateGuard& guard);
    Outcome recover_before_open();
    Outcome open_exclusive(std::unique_ptr<FileHandle>& out);
    Outcome load(FileHandle& h, bool with_keys, bool verify_key, Loaded& out);
    // The key fields of records first..first+count-1, read a bounded piece at a time.
    Outcome read_keys(FileHandle& h, std::uint32_t header_size, std::uint32_t first,
                      std::uint32_t count, std::vector<std::byte>& out);
    std::uint64_t largest_journal() const;
    // What is left to do when an exception broke an operation off: code 90, state to reload.
    void fail_by_exception() noexcept;
    // Closed, as far as this File knows: the handle, its lock mark, key and position let go.
    void forget_open() noexcept;
    Outcome enter(GateGuard& guard, bool exclusive);
    Outcome refresh();
    Outcome read_record(std::uint32_t n, std::vector<std::byte>& out);
    // Whether record n (record order) is in the piece in hand.
    bool in_piece(std::uint32_t n) const {
        return n >= piece_first && n - piece_first < piece_count && piece_first > 0;
    }
    void drop_piece() noexcept {
        if (current_in_piece && current > 0 && in_piece(static_cast<std::uint32_t>(current))) {
            // Reserved at open, so this copy needs no memory.
            try {
                auto image = current_as_read();
                current_image.assign(image.begin(), image.end());
            } catch (...) {
                current = 0;
            }
            current_in_piece = false;
        }
        piece_count = 0;
    }
    // The current record given up for one the caller has not read: its image, when in the
    // piece, is not needed any more.
    void drop_piece_current() noexcept {
        current = 0;
        current_in_piece = false;
    }
    // Makes sure record n is in the piece in hand: the piece that starts with it, or, past a
    // piece that could not be read whole, a piece of that record alone (the gate held).
    Outcome piece_from(std::uint32_t n);
    // Reads the piece that starts with record `first` (the gate held, the header up to date).
    Outcome load_piece(std::uint32_t first);
    // Record n of record order into the buffer, from the piece that holds it (read when the walk
    // enters it); the gate held, the header up to date.
    Outcome next_in_record_order(std::uint32_t n);
    // Checks the key of the file `hd` describes a bounded piece at a time: the version-1
    // block's magic, count and checksum; the version-2 directory, and every page when
    // `every_page` (open checks the directory only: each page is checked when it is read).
    Outcome check_key_block(FileHandle& h, const format::FixedHeader& hd, bool every_page);
    // Gives `each` the record numbers in key order, a bounded piece at a time (a version-2
    // page, or a megabyte of the version-1 block, whose checksum the caller has checked).
    Outcome walk_key(FileHandle& h, const format::FixedHeader& hd,
                     const std::function<Outcome(std::span<const std::uint32_t>)>& each);
    // Appends to `c` the key laid out anew after the records `nh` counts (version 2), and
    // gives `nh` and `c` the sizes that follow.
    static void write_whole_key(journal::Change& c, format::FixedHeader& nh,
                                std::span<const std::uint32_t> key);
    // Loads the key of the open file when it is not held yet, after checking that it orders the
    // records (46 when it does not).
    Outcome ensure_key();
    // Whether the stored key orders the records, in bounded memory (check_key()).
    Outcome check_key_order();
    // The key block of the open file, read whole; nullopt (46) when it is damaged.
    Outcome read_key(const format::FixedHeader& hd, std::vector<std::uint32_t>& out);
    // The stored key with the `count` records of `incoming` (numbered from n + 1 on) put in
    // their places, each found by a binary search over the records it is compared with.
    Outcome place_in_key(std::span<const std::byte> incoming, std::uint32_t count,
                         std::vector<std::uint32_t>& out);
    // Whether an entry stands before `record` (whose bytes are `image`) in key order, by key
    // then record number; entries from first_incoming on are read from `incoming` (records being
    // added), any other from the file.
    std::function<Outcome(std::uint32_t, bool&)> stands_before(std::uint32_t record,
                                                               std::span<const std::byte> image,
                                                               std::span<const std::byte> incoming,
                                                               std::uint32_t first_incoming);
    std::vector<std::byte> probe_;  // the record stands_before() last read
    Outcome read_records(FileHandle& h, std::uint32_t header_size, std::uint32_t first,
                         std::uint32_t count, ReadBuffer& out);
    void set_key(std::vector<std::uint32_t> k);
    void make_current(std::uint32_t n, std::span<const std::byte> record);
    // 89 unless record `n` (the current one when the operation began) still holds what was read.
    Outcome current_still_as_read(std::uint32_t n);
    std::uint32_t position_after(std::uint32_t record) const;
    std::uint64_t record_offset(std::uint32_t n) const;

    // Runs the body of one public operation. Nothing throws out of the store: an exception (an
    // allocation that failed, whatever a file claimed) becomes code 90 with a system text, then
    // `after` puts right what the body left half done.
    template <class Body, class After>
    void guard(Body&& body, After&& after) noexcept {
        try {
            body();
        } catch (...) {
            fail_by_exception();
            try {
                after();
            } catch (...) {
            }
        }
    }
    template <class Body>
    void guard(Body&& body) noexcept {
        guard(std::forward<Body>(body), [] {});
    }
    template <class T, class Body>
    T guard_or(T on_throw, Body&& body) noexcept {
        try {
            return body();
        } catch (...) {
            fail_by_exception();
            return on_throw;
        }
    }

    // What an operation that read the key found: a page found damaged (46) leaves the open as
    // one made despite a damaged key, record order only and no change, until build().
    Outcome noting_key_damage(const Outcome& o) noexcept {
        if (o.code == kKeyMustBeRebuilt) key_unsound = true;
        return o;
    }
    Outcome do_open(std::uint8_t mode, const OpenPolicy& policy);
    Outcome already_created(bool& created);
    Outcome do_create(bool appeared_since_open);
    Outcome do_build();
    Outcome do_close();
    Outcome do_put();
    Outcome do_add();
    // Why add_all() or stage() of `records` ends before it starts (success for no records), or
    // nothing when it may go on.
    std::optional<Outcome> refuse_records(std::span<const std::byte> records) const;
    Outcome do_add_all(std::span<const std::byte> records);
    // Records staged for land() (staged_add.cpp); null when none are.
    struct Staging;
    std::shared_ptr<Staging> staging;
    // Why a lot could not be staged: later lots and land() give it, until the staging ends.
    std::optional<Outcome> staging_failed;
    void spoil_staging(const Outcome& why) noexcept;
    void end_staging() noexcept;
    Outcome do_stage(std::span<const std::byte> records);
    Outcome do_land();
    // Merges the staging's sorted runs into the key of `total` records, written from `key_at`.
    Outcome merge_runs(Staging& st, std::uint32_t total, std::uint64_t key_at);
    Outcome do_erase();
    // erase() of record `cur` before the last: the later records moved down a piece at a time
    // (shift.h), the key laid out anew as it is written; memory does not grow with the file.
    Outcome erase_moving(std::uint32_t cur);
};

}  // namespace rt::store
