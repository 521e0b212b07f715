#include "runtime/store/key_edit.h"

#include <algorithm>

namespace rt::store {
namespace {

constexpr std::uint64_t kPage = pages::kPageSize;
// Fewer than the journal's bound on images: the header, the records and the cut-off end besides.
constexpr std::size_t kMostRuns = 48;

}  // namespace

KeyEditor::KeyEditor(FileHandle& h, const format::FixedHeader& hd)
    : h_(h), header_(hd), records_end_(format::records_end(hd)), key_start_(records_end_),
      on_disk_(0) {}

Outcome read_directory(FileHandle& h, const format::FixedHeader& hd, pages::Geometry& g,
                       std::uint64_t& first, std::vector<std::uint32_t>& slots) {
    // The header was checked when it was read: its key size gives the geometry.
    const auto geometry = pages::geometry_of(hd.key_block_size, hd.record_count);
    if (!geometry) return Outcome::fail(kKeyMustBeRebuilt);
    g = *geometry;
    first = format::records_end(hd) + g.gap;
    std::vector<std::byte> bytes(pages::kDirectoryOverhead + std::size_t{4} * g.pages);
    auto r = h.read_at(first + kPage * g.pages, bytes);
    if (!r.ok()) return Outcome::system(r.error);
    if (r.value != bytes.size() || !pages::decode_directory(bytes, g, slots)) {
        return Outcome::fail(kKeyMustBeRebuilt);
    }
    for (std::uint32_t s : slots) {
        if (s >= g.pages) return Outcome::fail(kKeyMustBeRebuilt);
    }
    return Outcome::success();
}

Outcome KeyEditor::start() {
    pages::Geometry g;
    if (auto o = read_directory(h_, header_, g, key_start_, dir_); !o.ok()) return o;
    on_disk_ = g.pages;
    return Outcome::success();
}

Outcome KeyEditor::page(std::uint32_t slot, std::vector<std::uint32_t>*& out) {
    if (auto it = cache_.find(slot); it != cache_.end()) {
        out = &it->second;
        return Outcome::success();
    }
    if (moved_ || slot >= on_disk_) return Outcome::fail(kKeyMustBeRebuilt);
    std::vector<std::byte> bytes(pages::kPageSize);
    auto r = h_.read_at(key_start_ + kPage * slot, bytes);
    if (!r.ok()) return Outcome::system(r.error);
    std::vector<std::uint32_t> entries;
    // Checked as it is read: open has checked the directory only.
    if (r.value != bytes.size() || !pages::decode_page(bytes, entries) ||
        (on_disk_ > 1 && entries.size() < pages::kMinFill)) {
        return Outcome::fail(kKeyMustBeRebuilt);
    }
    out = &cache_.emplace(slot, std::move(entries)).first->second;
    return Outcome::success();
}

Outcome KeyEditor::first_before(std::size_t at, const Before& before, bool& is_before) {
    std::vector<std::uint32_t>* p = nullptr;
    if (auto o = page(dir_[at], p); !o.ok()) return o;
    return before(p->front(), is_before);
}

// The last page whose first entry stands before the record (the first page when none does):
// the page the record belongs in.
Outcome KeyEditor::find_page(const Before& before, std::size_t& at) {
    std::size_t lo = 0;
    std::size_t hi = dir_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        bool b = false;
        if (auto o = first_before(mid, before, b); !o.ok()) return o;
        if (b) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    at = lo > 0 ? lo - 1 : 0;
    return Outcome::success();
}

Outcome KeyEditor::lower_bound(const std::vector<std::uint32_t>& entries, const Before& before,
                               std::size_t& pos) {
    std::size_t lo = 0;
    std::size_t hi = entries.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        bool b = false;
        if (auto o = before(entries[mid], b); !o.ok()) return o;
        if (b) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    pos = lo;
    return Outcome::success();
}

Outcome KeyEditor::locate(const Before& before, std::size_t& at, std::vector<std::uint32_t>*& p,
                          std::size_t& pos) {
    if (auto o = find_page(before, at); !o.ok()) return o;
    if (auto o = page(dir_[at], p); !o.ok()) return o;
    return lower_bound(*p, before, pos);
}

Outcome KeyEditor::insert(std::uint32_t record, const Before& before) {
    if (dir_.empty()) {
        // No page left (or none yet): slot 0 is free, whatever stood in it.
        const std::uint32_t slot = 0;
        if (moved_) return Outcome::fail(kKeyMustBeRebuilt);
        dir_.push_back(slot);
        cache_[slot] = {record};
        dirty_.insert(slot);
        return Outcome::success();
    }
    std::size_t at = 0;
    std::vector<std::uint32_t>* p = nullptr;
    std::size_t pos = 0;
    if (auto o = locate(before, at, p, pos); !o.ok()) return o;
    p->insert(p->begin() + static_cast<std::ptrdiff_t>(pos), record);
    dirty_.insert(dir_[at]);
    if (p->size() <= pages::kCapacity) return Outcome::success();
    // Full: the upper half goes to a new page at the end of the slots.
    const std::uint32_t slot = pages();
    std::vector<std::uint32_t> upper(p->begin() + static_cast<std::ptrdiff_t>(p->size() / 2),
                                     p->end());
    p->resize(p->size() / 2);
    cache_[slot] = std::move(upper);
    dirty_.insert(slot);
    dir_.insert(dir_.begin() + static_cast<std::ptrdiff_t>(at + 1), slot);
    return Outcome::success();
}

Outcome KeyEditor::remove(std::uint32_t record, const Before& before, bool& found) {
    found = false;
    if (dir_.empty()) return Outcome::success();
    std::size_t at = 0;
    std::vector<std::uint32_t>* p = nullptr;
    std::size_t pos = 0;
    if (auto o = locate(before, at, p, pos); !o.ok()) return o;
    if (pos == p->size() && at + 1 < dir_.size()) {
        ++at;
        if (auto o = page(dir_[at], p); !o.ok()) return o;
        pos = 0;
    }
    if (pos == p->size() || (*p)[pos] != record) return Outcome::success();
    found = true;
    p->erase(p->begin() + static_cast<std::ptrdiff_t>(pos));
    dirty_.insert(dir_[at]);
    if (p->empty()) return drop_page(at);
    if (dir_.size() > 1 && p->size() < pages::kMinFill) return rebalance(at);
    return Outcome::success();
}

// A page too empty takes entries from a neighbour, or the two become one.
Outcome KeyEditor::rebalance(std::size_t at) {
    const std::size_t left = at + 1 < dir_.size() ? at : at - 1;
    std::vector<std::uint32_t>* l = nullptr;
    std::vector<std::uint32_t>* r = nullptr;
    if (auto o = page(dir_[left], l); !o.ok()) return o;
    if (auto o = page(dir_[left + 1], r); !o.ok()) return o;
    dirty_.insert(dir_[left]);
    dirty_.insert(dir_[left + 1]);
    l->insert(l->end(), r->begin(), r->end());
    if (l->size() <= pages::kCapacity) {
        r->clear();
        return drop_page(left + 1);
    }
    const std::size_t half = l->size() / 2;
    r->assign(l->begin() + static_cast<std::ptrdiff_t>(half), l->end());
    l->resize(half);
    return Outcome::success();
}

// The page at `at` leaves the key; the last slot's page moves into its slot, so that slots stay
// numbered from 0 without a hole.
Outcome KeyEditor::drop_page(std::size_t at) {
    const std::uint32_t slot = dir_[at];
    const std::uint32_t last = pages() - 1;
    dir_.erase(dir_.begin() + static_cast<std::ptrdiff_t>(at));
    if (slot != last) {
        std::vector<std::uint32_t>* p = nullptr;
        if (auto o = page(last, p); !o.ok()) return o;
        cache_[slot] = std::move(*p);
        dirty_.insert(slot);
        std::replace(dir_.begin(), dir_.end(), last, slot);
    }
    cache_.erase(last);
    dirty_.erase(last);
    return Outcome::success();
}

Outcome KeyEditor::records_end_at(std::uint64_t end) {
    const std::uint32_t s = pages();
    if (s == 0) {
        records_end_ = key_start_ = end;
        moved_ = true;
        return Outcome::success();
    }
    // Where each slot goes: moving[j] is its new number, and whether its page must be rewritten.
    std::vector<std::uint32_t> to(s);
    std::vector<bool> rewrite(s, false);
    std::uint64_t start = key_start_;
    if (end > key_start_) {
        // The records grow into the first k slots: their pages go after the last slot.
        const std::uint64_t k = (end - key_start_ + kPage - 1) / kPage;
        start = key_start_ + k * kPage;
        for (std::uint32_t j = 0; j < s; ++j) {
            if (j >= k) {
                to[j] = static_cast<std::uint32_t>(j - k);
            } else {
                to[j] = k <= s ? static_cast<std::uint32_t>(s - k + j) : j;
                rewrite[j] = true;
            }
        }
    } else {
        // The records shrank: whole pages of gap take the last slots' pages.
        const std::uint64_t m = (key_start_ - end) / kPage;
        start = key_start_ - m * kPage;
        for (std::uint32_t j = 0; j < s; ++j) {
            if (m > s) {
                to[j] = j;
                rewrite[j] = true;
            } else if (j >= s - m) {
                to[j] = static_cast<std::uint32_t>(j - (s - m));
                rewrite[j] = true;
            } else {
                to[j] = static_cast<std::uint32_t>(j + m);
            }
        }
    }
    // Every page rewritten anyway (a key of one page that changed, say): laid out right after the
    // records, with no gap.
    bool all = true;
    for (std::uint32_t j = 0; j < s && all; ++j) all = rewrite[j] || dirty_.count(j) > 0;
    if (all) {
        start = end;
        for (std::uint32_t j = 0; j < s; ++j) {
            to[j] = j;
            rewrite[j] = true;
        }
    }
    for (std::uint32_t j = 0; j < s; ++j) {
        std::vector<std::uint32_t>* p = nullptr;
        if (rewrite[j]) {
            if (auto o = page(j, p); !o.ok()) return o;
        }
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> cache;
    std::set<std::uint32_t> dirty;
    for (auto& [slot, entries] : cache_) cache[to[slot]] = std::move(entries);
    for (std::uint32_t slot : dirty_) dirty.insert(to[slot]);
    for (std::uint32_t j = 0; j < s; ++j) {
        if (rewrite[j]) dirty.insert(to[j]);
    }
    for (std::uint32_t& slot : dir_) slot = to[slot];
    cache_ = std::move(cache);
    dirty_ = std::move(dirty);
    records_end_ = end;
    key_start_ = start;
    moved_ = true;
    return Outcome::success();
}

bool KeyEditor::finish(journal::Change& c, format::FixedHeader& nh) {
    const pages::Geometry g{pages(), static_cast<std::uint32_t>(key_start_ - records_end_)};
    std::vector<journal::Write> runs;
    for (std::uint32_t slot : dirty_) {
        auto bytes = pages::encode_page(cache_.at(slot));
        const std::uint64_t at = key_start_ + kPage * slot;
        if (!runs.empty() && runs.back().offset + runs.back().bytes.size() == at) {
            runs.back().bytes.insert(runs.back().bytes.end(), bytes.begin(), bytes.end());
        } else {
            runs.push_back({at, std::move(bytes)});
        }
    }
    auto directory = pages::encode_directory(dir_, g.gap);
    const std::uint64_t dir_at = key_start_ + kPage * g.pages;
    if (!runs.empty() && runs.back().offset + runs.back().bytes.size() == dir_at) {
        runs.back().bytes.insert(runs.back().bytes.end(), directory.begin(), directory.end());
    } else {
        runs.push_back({dir_at, std::move(directory)});
    }
    // The gap holds zeros, so that a repair that cannot trust the header still finds where the
    // records end.
    if (g.gap > 0) {
        journal::Write zeros{records_end_, std::vector<std::byte>(g.gap, std::byte{0})};
        if (!runs.empty() && runs.front().offset == key_start_) {
            zeros.bytes.insert(zeros.bytes.end(), runs.front().bytes.begin(),
                               runs.front().bytes.end());
            runs.front() = std::move(zeros);
        } else {
            runs.insert(runs.begin(), std::move(zeros));
        }
    }
    if (runs.size() > kMostRuns) return false;
    for (auto& w : runs) c.writes.push_back(std::move(w));
    nh.version = format::kVersionPaged;
    nh.key_block_size = static_cast<std::uint32_t>(pages::area_bytes(g));
    c.new_size = records_end_ + pages::area_bytes(g);
    return true;
}

}  // namespace rt::store
