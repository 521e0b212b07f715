#pragma once
// Which of several identical events an event is, in bounded memory, for an export of any size:
// the first walk over the agenda shows every event's identity (a 64-bit hash) to see(); the
// second, in the same order, asks next() for each, which answers 1 for the first event of its
// kind, 2 for the second ...
//
// Counting every identity would cost 8 bytes and more per event. Instead the first walk sets
// the identity's bits in a filter of at most 1 MiB (16 bits an event below 512 Ki events): an
// identity whose bits are all set already has perhaps been seen, and only those are kept, to be
// counted in the second walk. Every identity seen twice is among them (a filter never forgets);
// the others are a few in a hundred at a million events, and cost only their 12 bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace agenda {

class Occurrences {
public:
    explicit Occurrences(std::size_t events);
    void see(std::uint64_t identity);
    // Between the walks: the filter is let go, what it kept sorted.
    void seal();
    std::uint32_t next(std::uint64_t identity);

    std::size_t kept() const { return candidates_.size(); }  // for tests and the benchmark

private:
    bool test_and_set(std::uint64_t identity);
    void compact();  // sorted, each identity once

    std::size_t compact_at_ = 4096;

    std::vector<std::uint64_t> bits_;  // the filter
    std::uint64_t size_ = 0;           // its bits
    std::vector<std::uint64_t> candidates_;
    std::vector<std::uint32_t> counts_;
};

}  // namespace agenda
