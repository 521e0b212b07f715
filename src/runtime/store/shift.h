#pragma once
// A change that moves the later records of a file down (an erase before the last record) in
// bounded memory, and that a crash at any moment leaves as the old file or the new one.
//
// Its journal (at the journal's place, its own magic) says everything the change does: which
// bytes move where, and the writes that end it (the key laid out anew, the fixed header last),
// streamed into it a piece at a time. Once it is durable the change rolls forward, never back:
// the records move a batch of pieces at a time, each batch first saved in one of two banks of
// slots of the journal, so that a batch cut half-way can be written again from its slots; whoever
// finds the journal later (the next open, of any process) finishes the move from the last whole
// batch and makes the final writes, which are copies from the journal. See
// docs/formats/record-file.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "runtime/store/file_impl.h"

namespace rt::store::shift {

// Version 2, written now, ties the journal to its file (the file's identity on its disk and its
// fixed header before the change); version 1 is still read.
inline constexpr char kMagic[8] = {'R', 'P', 'L', 'S', 'H', 'F', 'T', '1'};
inline constexpr char kMagic2[8] = {'R', 'P', 'L', 'S', 'H', 'F', 'T', '2'};
// Whether `magic` (the journal's first 8 bytes) is a shift's, of either version.
bool is_magic(std::span<const std::byte> magic);
// What is moved at a time, and so the size of a slot; and the most pieces saved under one sync
// (each of the journal's two banks holds that many slots).
inline constexpr std::uint32_t kPiece = std::uint32_t{1} << 20;
inline constexpr std::uint32_t kBatch = 16;

// Gives bytes in order to `put`, which writes them on: the key area, made as it is written.
using Sink = std::function<SysError(std::span<const std::byte>)>;
using Source = std::function<Outcome(const Sink& put)>;

struct Plan {
    // The file shows generation_before, then generation_before + 1 while the records move, then
    // generation_after (generation_before + 2) once the change is made.
    std::uint32_t generation_before = 0;
    std::uint32_t generation_after = 0;
    std::uint64_t new_size = 0;
    // The bytes [from + distance, from + distance + length) move down to [from, from + length).
    std::uint64_t from = 0;
    std::uint64_t length = 0;
    std::uint32_t distance = 0;
    // While the records move: the old fixed header with generation_before + 1.
    std::vector<std::byte> moving_header;
    // Once they have moved: `key_length` bytes from `key` at `key_at` (none when 0), then the
    // new fixed header at 0.
    std::uint64_t key_at = 0;
    std::uint64_t key_length = 0;
    Source key;
    std::vector<std::byte> header;
};

// Makes the change (the data file open for reading and writing, its gate held exclusively, no
// journal beside it). Before the journal is durable a failure leaves the old file; after it
// (`begun`), the change is finished: at once from the journal when that can be done, else by
// whoever next finds the journal, and the failure is given.
Outcome run(FileSystem& fs, FileHandle& data, const std::filesystem::path& data_file,
            const Plan& plan, bool& begun, std::uint32_t piece = kPiece);

// The largest journal of a shift in a file whose journals are at most `largest_journal` bytes
// (journal::largest).
std::uint64_t largest(std::uint64_t largest_journal);

// Finishes the shift whose journal `j` is (open for reading; its magic read already), or finds it
// stale (the file shows the change made) or cut before it was durable (the file shows the
// generation before it). Sets `set_aside` when the journal cannot be applied and must be kept.
SysError recover(FileSystem& fs, FileHandle& data, FileHandle& j, std::uint64_t largest_journal,
                 bool& set_aside);

}  // namespace rt::store::shift
