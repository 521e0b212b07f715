/*
 * Puts given bytes on disk as a store file, opens it and holds the store to its word on whatever
 * it accepts. walk_file_as_found lays out the bytes as they are and, where that changes them, with
 * their checksums made right; open_and_walk then reads the file by walk, by piece and by number,
 * and leaves it to change_and_reopen for put, add and erase. An open the store refuses ends the
 * pass quietly, while an accepted file that later misbehaves aborts. The File objects share one
 * record buffer, so what it holds depends on the last call.
 */
#include "store_walk.h"

#include <algorithm>
#include <vector>

#include "checksums.h"
#include "fuzz_support.h"

namespace fuzzsupport {

namespace {

using rt::store::File;
using rt::store::Kind;
using rt::store::Order;
using rt::store::Store;

// Every record once, in the order asked for; gives how many there were.
std::int32_t walk(Store& store, File& f, Order order, std::int32_t expected) {
    f.set(order);
    check(store.error_code() == 0, "set() on an open file succeeds");
    // Records are numbered from 1, so slot 0 stays unused. The range check on n has to come before
    // its use as an index here.
    std::vector<bool> seen(static_cast<std::size_t>(expected) + 1);
    std::int32_t count = 0;
    while (!f.eof()) {
        f.next();
        check(store.error_code() == 0, "next() reads when eof() said a record follows");
        const std::int32_t n = f.current_record();
        check(n >= 1 && n <= expected, "next() makes a record of the file current");
        check(!seen[static_cast<std::size_t>(n)], "a walk meets each record once");
        seen[static_cast<std::size_t>(n)] = true;
        check(++count <= expected, "a walk ends after the last record");
    }
    check(count == expected, "a walk meets every record");
    return count;
}

// Every record once in record order a piece at a time, as the scan walks: the pieces follow
// each other, and a record taken is the one handed.
void walk_pieces(Store& store, File& f, std::vector<std::byte>& buffer, std::int32_t expected) {
    f.set(Order::Record);
    check(store.error_code() == 0, "set() on an open file succeeds");
    const std::size_t len = buffer.size();
    std::int32_t count = 0;
    while (!f.eof()) {
        const File::Piece p = f.next_piece();
        check(store.error_code() == 0, "next_piece() reads when eof() said a record follows");
        check(p.count > 0 && p.first == static_cast<std::uint32_t>(count) + 1 &&
                  p.records.size() == std::size_t{p.count} * len,
              "a piece follows the one before it");
        // A piece that starts at 4 and holds 3 records ends at 6; that last one is taken and held
        // against the piece's last bytes.
        const std::uint32_t last = p.first + p.count - 1;
        f.take(static_cast<std::int32_t>(last));
        check(store.error_code() == 0 && f.current_record() == static_cast<std::int32_t>(last) &&
                  std::equal(buffer.begin(), buffer.end(),
                             p.records.end() - static_cast<std::ptrdiff_t>(len)),
              "take() copies the record handed");
        count += static_cast<std::int32_t>(p.count);
        // Each piece has at least one record, so an eof() that never came true would end the loop
        // here.
        check(count <= expected, "a walk by pieces ends after the last record");
    }
    check(count == expected, "a walk by pieces meets every record");
}

void read_by_number(Store& store, File& f, std::vector<std::byte>& buffer, std::int32_t count) {
    const std::vector<std::byte> before = buffer;
    // Numbers that exist in no file of `count` records; in an empty one, count + 1 asks for record
    // 1.
    for (std::int32_t n : {0, -1, count + 1}) {
        f.get(n);
        check(store.error_code() != 0, "get() of no such record fails");
        check(buffer == before, "a failed get() leaves the buffer as it was");
    }
    if (count > 0) {
        f.get(count);
        check(store.error_code() == 0 && f.current_record() == count, "get() of the last record");
    }
}

void change_and_reopen(Store& store, const rt::store::Layout& layout,
                       std::vector<std::byte>& buffer, std::int32_t count) {
    File f(store, layout, buffer);
    f.open(0x42);
    if (store.error_code() != 0) return;  // a file read may still refuse a writer: not a finding
    std::vector<std::byte> written;
    if (count > 0) {
        f.get(1);
        check(store.error_code() == 0, "record 1 reads for writing");
        // Every bit of the first byte is turned, so the record put always differs from the one
        // read: 0x41 becomes 0xBE.
        buffer.front() = static_cast<std::byte>(~std::to_integer<unsigned>(buffer.front()));
        f.put();
        check(store.error_code() == 0, "put() of a record read");
        written = buffer;
    }
    // Appends what the buffer holds, which after the put() is a second copy of record 1. erase()
    // then follows with no get(), on the record add() left current.
    f.add();
    check(store.error_code() == 0 && f.records() == count + 1, "add() appends one record");
    f.erase();
    check(store.error_code() == 0 && f.records() == count, "erase() of the record added");
    f.close();
    check(store.error_code() == 0, "close() after changes");

    f.open(0x40);
    check(store.error_code() == 0, "a file the store changed opens again");
    check(f.records() == count, "the changes left as many records");
    if (count > 0) {
        f.get(1);
        check(store.error_code() == 0 && buffer == written, "record 1 holds what was put");
    }
    walk(store, f, Order::Record, count);
    f.close();

    // An early record erased: every later one moves down, and the key is laid out anew.
    if (count < 2) return;
    f.open(0x42);
    if (store.error_code() != 0) return;
    f.get(2);
    check(store.error_code() == 0, "record 2 reads");
    // Copied because get(1) overwrites the buffer, and get(1) has to come before erase() to make
    // record 1 current.
    const std::vector<std::byte> second = buffer;
    f.get(1);
    f.erase();
    check(store.error_code() == 0 && f.records() == count - 1, "erase() of record 1");
    f.close();
    f.open(0x40);
    check(store.error_code() == 0, "a file whose first record was erased opens again");
    f.get(1);
    check(store.error_code() == 0 && buffer == second, "record 2 moved down to record 1");
    walk(store, f, Order::Record, count - 1);
    if (layout.kind == Kind::Keyed) walk(store, f, Order::Key, count - 1);
}

}  // namespace

// Gives the error code of the first open, even when the key was then rebuilt and the walks passed;
// zero means that it opened at once.
int open_and_walk(const rt::store::Layout& layout) {
    Store store(scratch_folder(), unsynced_file_system());
    std::vector<std::byte> buffer(layout.record_length);
    File f(store, layout, buffer);
    f.open(0x40);
    const int first = store.error_code();
    if (first == rt::store::kKeyMustBeRebuilt) {
        f.build();
        // A rebuild that fails is taken as a refusal of the file, not as a broken promise; further
        // down, with the file already opened and walked, it aborts.
        if (store.error_code() != 0) return first;
        f.open(0x40);
        check(store.error_code() == 0, "a file whose key was rebuilt opens");
    } else if (first != 0) {
        return first;
    }
    const std::int32_t count = f.records();
    check(store.error_code() == 0 && count >= 0, "records() of an open file");
    walk(store, f, Order::Record, count);
    walk_pieces(store, f, buffer, count);
    if (layout.kind == Kind::Keyed) {
        // A key that passes its checks at open yet no longer orders the records is told when
        // key order is asked for; once rebuilt, it must order them all.
        f.set(Order::Key);
        if (store.error_code() == rt::store::kKeyMustBeRebuilt) {
            f.close();
            f.build();
            check(store.error_code() == 0, "a key found out of order is rebuilt");
            f.open(0x40);
            check(store.error_code() == 0 && f.records() == count,
                  "a file whose key was rebuilt opens with every record");
        }
        // walk() asks for key order again, so any other error from the set() above is caught
        // there.
        walk(store, f, Order::Key, count);
    }
    read_by_number(store, f, buffer, count);
    f.close();
    change_and_reopen(store, layout, buffer, count);
    return first;
}

void walk_file_as_found(std::span<const std::uint8_t> bytes, const rt::store::Layout& layout,
                        const std::span<const std::uint8_t>* journal) {
    const auto file = scratch_folder() / (layout.name + ".rpl");
    auto journal_file = file;
    journal_file += ".journal";
    const auto lay_out = [&](std::span<const std::uint8_t> data,
                             std::span<const std::uint8_t> beside) {
        // The walk changes the file it is given, so each try starts from an empty folder.
        empty_scratch_folder();
        write_file(file, data);
        // A null pointer means no journal file at all; an empty span still makes a file of no
        // bytes.
        if (journal != nullptr) write_file(journal_file, beside);
        open_and_walk(layout);
    };
    lay_out(bytes, journal != nullptr ? *journal : std::span<const std::uint8_t>());
    const auto fixed = with_file_checksums(bytes);
    const auto fixed_journal =
        journal != nullptr ? with_journal_checksum(*journal) : std::vector<std::uint8_t>();
    // equal() with both ends compares the lengths too. Bytes that the checksums left as they were
    // would only repeat the first pass.
    const bool same = std::equal(fixed.begin(), fixed.end(), bytes.begin(), bytes.end()) &&
                      (journal == nullptr || std::equal(fixed_journal.begin(), fixed_journal.end(),
                                                        journal->begin(), journal->end()));
    if (!same) lay_out(fixed, fixed_journal);
}

}  // namespace fuzzsupport
