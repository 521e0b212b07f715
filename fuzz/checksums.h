#pragma once
// Random bytes never pass a CRC, so the store targets also try each input with its checksums
// made right: that carries the fuzzer past the first checks into the sizes, the description,
// the records, the key order and the journal's images.

#include <cstdint>
#include <span>
#include <vector>

namespace fuzzsupport {

// A record file with its description, fixed-header and key checksums set to what its bytes
// (and its header's sizes, where they point inside the file) call for.
std::vector<std::uint8_t> with_file_checksums(std::span<const std::uint8_t> file);
// A rollback journal with its closing checksum set; one that moves records, with the
// checksums of its head and of its two slots.
std::vector<std::uint8_t> with_journal_checksum(std::span<const std::uint8_t> journal);

}  // namespace fuzzsupport
