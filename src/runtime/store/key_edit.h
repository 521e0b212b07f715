#pragma once
// Changes of a paged key in proportion to the change: a record placed or taken out reads the
// directory and the few pages a binary search visits, and rewrites only the pages it changes and
// the directory. Internal to the store.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "runtime/store/file_impl.h"
#include "runtime/store/rollback_journal.h"
#include "runtime/store/key_pages.h"

namespace rt::store {

// The directory of the paged key of the file `hd` describes, read through `h`: the key's geometry,
// where its first page lies, and the pages' slots in key order. 46 when it is damaged or names a
// slot beyond the pages.
Outcome read_directory(FileHandle& h, const format::FixedHeader& hd, pages::Geometry& g,
                       std::uint64_t& first, std::vector<std::uint32_t>& slots);

class KeyEditor {
public:
    // Whether `entry` stands before the record being placed or looked for: by key, then record
    // number. Reading the entry's record may fail, hence the Outcome.
    using Before = std::function<Outcome(std::uint32_t entry, bool& before)>;

    // The key of the file as `hd` describes it (version 2), read through `h`.
    KeyEditor(FileHandle& h, const format::FixedHeader& hd);

    Outcome start();
    Outcome insert(std::uint32_t record, const Before& before);
    // `found` is false when the key does not list `record` where its order says: the key no
    // longer orders the records, and the caller lays it out anew instead.
    Outcome remove(std::uint32_t record, const Before& before, bool& found);
    // Records now end at `end`: the pages they would cover move to the end of the key, and pages
    // at the end move down into a gap the records left, so that the gap stays under a page.
    // The last step before finish().
    Outcome records_end_at(std::uint64_t end);
    // The pages changed and the directory, as writes of `c`; `nh` gets the key's new size.
    // False when the writes are too scattered for one journal (the caller lays the key out anew).
    bool finish(journal::Change& c, format::FixedHeader& nh);

private:
    Outcome page(std::uint32_t slot, std::vector<std::uint32_t>*& out);
    Outcome first_before(std::size_t at, const Before& before, bool& is_before);
    Outcome find_page(const Before& before, std::size_t& at);
    Outcome lower_bound(const std::vector<std::uint32_t>& entries, const Before& before,
                        std::size_t& pos);
    // The page the record belongs in (its place in the directory) and its place in that page.
    Outcome locate(const Before& before, std::size_t& at, std::vector<std::uint32_t>*& p,
                   std::size_t& pos);
    Outcome drop_page(std::size_t at);
    Outcome rebalance(std::size_t at);
    std::uint32_t pages() const { return static_cast<std::uint32_t>(dir_.size()); }

    FileHandle& h_;
    format::FixedHeader header_;
    std::uint64_t records_end_;
    std::uint64_t key_start_;      // where slot 0 lies
    std::uint32_t on_disk_;        // the slots the file holds now (read from there when needed)
    std::vector<std::uint32_t> dir_;  // slots in key order
    std::map<std::uint32_t, std::vector<std::uint32_t>> cache_;  // slot -> its entries
    std::set<std::uint32_t> dirty_;
    bool moved_ = false;  // records_end_at() has renumbered the slots: nothing more is read
};

}  // namespace rt::store
