/*
 * Packs each identity and record number into a small entry, sorts the entries once, then answers
 * lookups by binary search. All add() calls come before seal(), and holds() relies on the order
 * that seal() leaves.
 */
#include "formats/known_events.h"

#include <algorithm>
#include <tuple>

namespace agenda {

namespace {

auto order_of(std::uint32_t high, std::uint32_t low, std::int32_t record) {
    return std::make_tuple(high, low, record);
}

}  // namespace

void KnownEvents::add(std::uint64_t identity, std::int32_t record) {
    entries_.push_back({static_cast<std::uint32_t>(identity >> 32),
                        static_cast<std::uint32_t>(identity & 0xFFFFFFFFu), record});
}

void KnownEvents::seal() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // The record is the last key, so equal hashes are asked about in ascending record order.
        return order_of(a.high, a.low, a.record) < order_of(b.high, b.low, b.record);
    });
    entries_.shrink_to_fit();
}

bool KnownEvents::holds(std::uint64_t identity,
                        const std::function<bool(std::int32_t)>& is_it) const {
    const auto high = static_cast<std::uint32_t>(identity >> 32);
    const auto low = static_cast<std::uint32_t>(identity & 0xFFFFFFFFu);
    // The comparison ignores the record, so the 0 is a mere filler and the search lands on the
    // first entry of the run.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{high, low, 0},
                               [](const Entry& a, const Entry& b) {
                                   return std::tie(a.high, a.low) < std::tie(b.high, b.low);
                               });
    for (; it != entries_.end() && it->high == high && it->low == low; ++it) {
        if (is_it(it->record)) return true;
    }
    return false;
}

}  // namespace agenda
