#pragma once
// The events an agenda holds, for an import that leaves out those already there, in 12 bytes an
// event whatever their texts: each event's identity as a 64-bit hash with its record number,
// sorted once. A hash says only "perhaps": the caller confirms on the record itself, so that two
// events that merely share a hash are never taken for one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace agenda {

class KnownEvents {
public:
    void reserve(std::size_t events) { entries_.reserve(events); }
    void add(std::uint64_t identity, std::int32_t record);
    // Between the walk that adds and the lookups.
    void seal();
    // Whether `is_it` says yes for one of the records whose identity has this hash (asked in
    // record order, and not beyond the first yes).
    bool holds(std::uint64_t identity, const std::function<bool(std::int32_t)>& is_it) const;

private:
    struct Entry {
        std::uint32_t high, low;
        std::int32_t record;
    };
    std::vector<Entry> entries_;
};

}  // namespace agenda
