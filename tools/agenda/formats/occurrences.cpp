/*
 * Numbers identical events in two walks: see() collects the identities that may repeat, seal()
 * sorts them, and next() counts each one as it comes round again. No see() may follow seal(),
 * which empties the filter.
 */
#include "occurrences.h"

#include <algorithm>

namespace agenda {

namespace {

constexpr std::uint64_t kMaxBits = std::uint64_t{8} << 20;  // 1 MiB
constexpr std::uint64_t kMinBits = 1 << 12;
constexpr int kProbes = 4;

}  // namespace

Occurrences::Occurrences(std::size_t events) {
    // 10 events would give 160 bits and are raised to 4096; 1000 give 16000.
    size_ = std::clamp<std::uint64_t>(std::uint64_t{events} * 16, kMinBits, kMaxBits);
    bits_.assign((size_ + 63) / 64, 0);
}

bool Occurrences::test_and_set(std::uint64_t identity) {
    // Probes from two halves of a mixed identity (double hashing).
    std::uint64_t x = identity;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    // The step is made odd so that it is never zero, which would put every probe on one bit.
    const std::uint64_t a = x, b = (x >> 32) | 1;
    bool all = true;
    for (int i = 0; i < kProbes; ++i) {
        const std::uint64_t bit = (a + static_cast<std::uint64_t>(i) * b) % size_;
        std::uint64_t& word = bits_[bit / 64];
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        all = all && (word & mask) != 0;
        word |= mask;
    }
    return all;
}

void Occurrences::compact() {
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    // Waiting until the list doubles keeps the repeated sorting cheap.
    compact_at_ = std::max<std::size_t>(4096, 2 * candidates_.size());
}

void Occurrences::see(std::uint64_t identity) {
    if (!test_and_set(identity)) return;
    candidates_.push_back(identity);
    // The same identity a million times over is kept once, not a million times.
    if (candidates_.size() >= compact_at_) compact();
}

void Occurrences::seal() {
    std::vector<std::uint64_t>().swap(bits_);
    compact();
    candidates_.shrink_to_fit();
    counts_.assign(candidates_.size(), 0);
}

std::uint32_t Occurrences::next(std::uint64_t identity) {
    const auto at = std::lower_bound(candidates_.begin(), candidates_.end(), identity);
    // An identity that was not kept occurred once, so its number is 1.
    if (at == candidates_.end() || *at != identity) return 1;
    return ++counts_[static_cast<std::size_t>(at - candidates_.begin())];
}

}  // namespace agenda
